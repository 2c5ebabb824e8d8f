#include "console_common/heading_dial.h"

#include "console_common/number_text.h"

#include <cmath>

namespace compass {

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

std::string sectorText(HeadingSector sector, DialVariant variant) {
    const bool c25 = variant == DialVariant::Compass25;
    switch (sector) {
    case HeadingSector::North:
        return c25 ? "北: " : "北:    ";
    case HeadingSector::East:
        return c25 ? "东: " : "东:    ";
    case HeadingSector::South:
        return c25 ? "南: " : "南:    ";
    case HeadingSector::West:
        return c25 ? "西: " : "西:    ";
    case HeadingSector::NorthEast:
        return c25 ? "东北: " : "东北:  ";
    case HeadingSector::SouthEast:
        return c25 ? "东南: " : "东南:   ";
    case HeadingSector::SouthWest:
        return c25 ? "西南: " : "西南:   ";
    case HeadingSector::NorthWest:
        return c25 ? "西北: " : "西北:   ";
    case HeadingSector::None:
        break;
    }
    return {};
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

void showHeading(DialState& dial, DialVariant variant, double tenths, double degrees) {
    dial.headingText =
        variant == DialVariant::Compass25 ? formatShortest(degrees) : format0_0(degrees);

    const HeadingSector sector = classifyHeading(tenths);
    dial.sectorText = compass::sectorText(sector, variant);

    if (isDiagonal(sector)) {
        const double theta = degrees / 180 * kPi;
        const double t = theta - kHalfPi;
        dial.needleStart = DialPoint{static_cast<float>(kCentre), static_cast<float>(kCentre)};
        dial.needleEnd = DialPoint{static_cast<float>(kCentre + kNeedleLength * std::cos(t)),
                                   static_cast<float>(kCentre + kNeedleLength * std::sin(t))};
    }

    dial.headingLine = dial.sectorText + format0_0(degrees);
}

Banner Banner::forVariant(DialVariant variant) {
    Banner banner;
    banner.left = variant == DialVariant::Compass25 ? -240.0F : -480.0F;
    banner.colour = BannerColour::WindowFrame;
    return banner;
}

void Banner::tick() {
    if (left < 10000) {
        left += 100;
    } else {
        left = 150;
    }
    colour = colour == BannerColour::Blue ? BannerColour::Red : BannerColour::Blue;
}

} // namespace compass
