/*
 * Turns colour values into QColor: designColour reads a packed number either as a system colour
 * index or as red, green and blue, while systemColour and bannerColour map their enums to fixed
 * colours.
 */
#include "console_common/widgets/system_colours.h"

namespace compass {

QColor systemColour(SystemColour index) {
    switch (index) {
    case SystemColour::ScrollBar:
        return QColor(200, 200, 200);
    case SystemColour::ActiveCaption:
        return QColor(153, 180, 209);
    case SystemColour::WindowFrame:
        return QColor(100, 100, 100);
    case SystemColour::MenuText:
        return QColor(0, 0, 0);
    case SystemColour::InactiveBorder:
        return QColor(244, 247, 252);
    case SystemColour::HighlightText:
        return QColor(255, 255, 255);
    case SystemColour::ButtonFace:
        return QColor(240, 240, 240);
    }
    // designColour casts its low byte unchecked, so an index that has no case ends here as black.
    return QColor(0, 0, 0);
}

QColor designColour(std::uint32_t value) {
    if ((value & 0x80000000u) != 0) {
        return systemColour(static_cast<SystemColour>(value & 0xFFu));
    }
    // Red sits in the lowest byte, so 0x00C0FFFF gives (255, 255, 192); bits 24 to 30 are ignored.
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

QColor bannerColour(BannerColour colour) {
    switch (colour) {
    case BannerColour::WindowFrame:
        return systemColour(SystemColour::WindowFrame);
    case BannerColour::Blue:
        return QColor(0, 0, 255);
    case BannerColour::Red:
        return QColor(255, 0, 0);
    }
    return systemColour(SystemColour::WindowFrame);
}

} // namespace compass
