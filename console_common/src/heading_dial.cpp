/*
 * Turns a heading into texts and needle points for a dial, and steps a moving banner. The sector
 * comes from the heading in tenths of a degree, while the printed number and the needle angle come
 * from the separate degrees argument, so callers must pass two values that agree. Banner shares
 * nothing with the dial except the style it starts from.
 */
#include "console_common/heading_dial.h"

#include "console_common/number_text.h"

#include <cmath>

namespace compass {

// Main directions match exactly: 900 is East, 900.5 already SouthEast. Negative values, values
// above 3600 and NaN fail every comparison and end as None.
HeadingSector classifyHeading(double tenths) {
    if (tenths == 0 || tenths == 3600) {
        return HeadingSector::North;
    }
    if (tenths == 900) {
        return HeadingSector::East;
    }
    if (tenths == 1800) {
        return HeadingSector::South;
    }
    if (tenths == 2700) {
        return HeadingSector::West;
    }
    if (tenths > 0 && tenths < 900) {
        return HeadingSector::NorthEast;
    }
    if (tenths > 900 && tenths < 1800) {
        return HeadingSector::SouthEast;
    }
    if (tenths > 1800 && tenths < 2700) {
        return HeadingSector::SouthWest;
    }
    if (tenths > 2700 && tenths < 3600) {
        return HeadingSector::NorthWest;
    }
    return HeadingSector::None;
}

std::string sectorText(HeadingSector sector, const DialStyle& style) {
    if (sector == HeadingSector::None) {
        return {};
    }
    // The enumerator is the index, so its order must match sectorTexts; None has left before this.
    return std::string(style.sectorTexts[static_cast<std::size_t>(sector)]);
}

namespace {

bool isDiagonal(HeadingSector sector) {
    return sector == HeadingSector::NorthEast || sector == HeadingSector::SouthEast ||
           sector == HeadingSector::SouthWest || sector == HeadingSector::NorthWest;
}

// The dial's own truncated pi, not the full-precision constant.
constexpr double kPi = 3.1415926;
constexpr double kHalfPi = 1.5707963;
constexpr double kCentre = 1320;
constexpr double kNeedleLength = 1000;

} // namespace

std::string headingText(const DialStyle& style, double degrees) {
    return style.headingShortest ? formatShortest(degrees) : format0_0(degrees);
}

std::string headingLine(const DialStyle& style, double tenths, double degrees) {
    return compass::sectorText(classifyHeading(tenths), style) + format0_0(degrees);
}

void showHeading(DialState& dial, const DialStyle& style, double tenths, double degrees) {
    dial.headingText = headingText(style, degrees);

    const HeadingSector sector = classifyHeading(tenths);
    dial.sectorText = compass::sectorText(sector, style);

    // For the other sectors the needle keeps its previous points.
    if (isDiagonal(sector)) {
        const double theta = degrees / 180 * kPi;
        // The quarter turn puts 0 degrees along negative y. At 45 degrees t is about -0.785, and
        // the needle ends near (2027, 613).
        const double t = theta - kHalfPi;
        dial.needleStart = DialPoint{static_cast<float>(kCentre), static_cast<float>(kCentre)};
        dial.needleEnd = DialPoint{static_cast<float>(kCentre + kNeedleLength * std::cos(t)),
                                   static_cast<float>(kCentre + kNeedleLength * std::sin(t))};
    }

    dial.headingLine = headingLine(style, tenths, degrees);
}

Banner Banner::forStyle(const DialStyle& style) {
    Banner banner;
    banner.left = style.bannerStart;
    banner.colour = BannerColour::WindowFrame;
    return banner;
}

void Banner::tick() {
    // The test precedes the step, so from 9950 left reaches 10050 and the next tick returns it to
    // 150.
    if (left < 10000) {
        left += 100;
    } else {
        left = 150;
    }
    colour = colour == BannerColour::Blue ? BannerColour::Red : BannerColour::Blue;
}

} // namespace compass
