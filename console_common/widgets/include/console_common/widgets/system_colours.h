#pragma once

#include "console_common/heading_dial.h"

#include <QColor>
#include <cstdint>

namespace compass {

// The Windows system colours the windows were designed with, by their index.
enum class SystemColour : int {
    ScrollBar = 0,
    ActiveCaption = 2, // the active title bar
    WindowFrame = 6,
    MenuText = 7,
    InactiveBorder = 11,
    HighlightText = 14,
    ButtonFace = 15,
};

// The default value of each system colour on the desktops the consoles were
// made for.
QColor systemColour(SystemColour index);

// A colour as the form designer stores it: &H00BBGGRR for a plain colour,
// &H800000nn for system colour nn.
QColor designColour(std::uint32_t value);

QColor bannerColour(BannerColour colour);

} // namespace compass
