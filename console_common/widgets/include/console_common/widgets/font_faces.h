#pragma once

#include "console_common/heading_dial.h"

#include <QFont>
#include <QString>

namespace compass {

// The faces the windows were designed with.
inline constexpr const char* kSongTi = "宋体";
inline constexpr const char* kKaiTi = "楷体_GB2312";
inline constexpr const char* kLiShu = "隶书";

// The free faces that stand in for them. No free Li face exists; Kai is the
// nearest in style.
inline constexpr const char* kSongTiStandIn = "AR PL UMing CN";
inline constexpr const char* kKaiTiStandIn = "AR PL UKai CN";

// Maps the design faces onto the stand-ins. Call once, before any widget is made.
void installFontFaces();

// A design face at a size in points, as the designer sized it on a 96-dpi
// screen: the pixel size stays the same on any screen, so the text fits the
// layout.
QFont designFont(const char* face, double points, bool bold = false);

// The face of the dial's heading text and of the direction letters.
const char* dialFace(DialFace face);

} // namespace compass
