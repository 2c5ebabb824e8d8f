#pragma once

#include "console_common/heading_dial.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace compass {

// The faces the windows were designed with.
inline constexpr const char* kSongTi = "宋体";
inline constexpr const char* kKaiTi = "楷体_GB2312";
inline constexpr const char* kLiShu = "隶书";

// The free faces that stand in for them. No free Li face exists; Kai is the
// nearest in style.
inline constexpr const char* kSongTiStandIn = "AR PL UMing CN";
inline constexpr const char* kKaiTiStandIn = "AR PL UKai CN";

// A design face the system lacks and what draws it instead: the first of
// its stand-ins the system has, or nothing (Qt's default face).
struct FaceStandIn {
    const char* face;
    QString drawnWith;

    // By the texts: a name's pointer differs from one library to the next.
    bool operator==(const FaceStandIn& other) const;
};

// Windows PCs hold the design faces themselves, or some of them: the ones
// `hasFamily` does not find (by any of their names), in the order 宋体,
// 楷体_GB2312, 隶书, each with the first stand-in it finds: Windows' own
// nearest face, then the free one.
std::vector<FaceStandIn> windowsStandIns(const std::function<bool(const QString&)>& hasFamily);

// What a program says of a stand-in, once at the start.
QString standInNotice(const FaceStandIn& standIn);

// Maps the design faces onto their stand-ins: on Linux always onto the free
// ones; on Windows only the faces the system lacks, which the returned
// notices name. Call once, after the application is made and before any
// widget.
QStringList installFontFaces();

// A design face at a size in points, as the designer sized it on a 96-dpi
// screen: the pixel size stays the same on any screen, so the text fits the
// layout.
QFont designFont(const char* face, double points, bool bold = false);

// The face of the dial's heading text and of the direction letters.
const char* dialFace(DialFace face);

} // namespace compass
