/*
 * Checks the split of a heading, given in tenths of a degree, into sectors, and the state a Banner
 * changes on each tick. The headings are pure input and output, while the banner tests call tick
 * repeatedly on one object and follow its colour and left position.
 */
#include "console_common/heading_dial.h"

#include <gtest/gtest.h>
#include <limits>

namespace compass {
namespace {

using enum HeadingSector;

// A double, so that values between whole tenths, such as 899.5, can be tried as well.
struct SectorCase {
    double tenths;
    HeadingSector sector;
};

class ClassifyHeadingTest : public ::testing::TestWithParam<SectorCase> {};

TEST_P(ClassifyHeadingTest, CardinalsExactlyThenOpenRanges) {
    EXPECT_EQ(classifyHeading(GetParam().tenths), GetParam().sector) << GetParam().tenths;
}

// A cardinal needs the exact value: 900 is East, but 899.5 is still NorthEast and 900.5 already
// SouthEast. North has two values, 0 and 3600. Anything below 0 or above 3600 gives None, and so
// does NaN.
INSTANTIATE_TEST_SUITE_P(
    Tenths, ClassifyHeadingTest,
    ::testing::Values(SectorCase{0, North}, SectorCase{3600, North}, SectorCase{900, East},
                      SectorCase{1800, South}, SectorCase{2700, West}, SectorCase{1, NorthEast},
                      SectorCase{899, NorthEast}, SectorCase{899.5, NorthEast},
                      SectorCase{900.5, SouthEast}, SectorCase{901, SouthEast},
                      SectorCase{1799, SouthEast}, SectorCase{1801, SouthWest},
                      SectorCase{2699, SouthWest}, SectorCase{2701, NorthWest},
                      SectorCase{3599.9, NorthWest}, SectorCase{3600.1, None},
                      SectorCase{3601, None}, SectorCase{-1, None},
                      SectorCase{std::numeric_limits<double>::quiet_NaN(), None}));

// The first tick gives Blue, and from then on each tick switches between Red and Blue.
TEST(BannerTest, ColourTurnsBlueThenAlternates) {
    Banner banner;
    const BannerColour expected[] = {BannerColour::Blue, BannerColour::Red, BannerColour::Blue,
                                     BannerColour::Red};
    for (const BannerColour colour : expected) {
        banner.tick();
        EXPECT_EQ(banner.colour, colour);
    }
}

// The reset to 150 asks for equality with 10000. From 9999 a tick adds its usual 100 and gives
// 10099, with no reset although that is past the mark.
TEST(BannerTest, ExactlyTenThousandResets) {
    Banner banner;
    banner.left = 10000;
    banner.tick();
    EXPECT_FLOAT_EQ(banner.left, 150);
    banner.left = 9999;
    banner.tick();
    EXPECT_FLOAT_EQ(banner.left, 10099);
}

} // namespace
} // namespace compass
