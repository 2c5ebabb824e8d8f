/*
 * Checks the heading dial and the banner under the styles that the addressed and legacy protocol
 * descriptions hand out, not under styles made up for the test. Two case tables feed parameterized
 * tests; a heading case first puts the needle at a known angle, so that a needle that moved and
 * one that stayed can be told apart. Plain tests then cover a fresh dial, a needle kept from an
 * earlier heading, and the banner's run from its start through its resets.
 */
#include "compass20/legacy_description.h"
#include "console_common/heading_dial.h"
#include "protocol25/description.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>

namespace compass {
namespace {

using enum HeadingSector;

// The two dials as their protocols describe them.
const DialStyle& Compass25 = addressedProtocol().dial;
// References to the descriptions' own styles, not copies, so that PrintTo can tell the two apart
// by address.
const DialStyle& Compass20 = legacyProtocol().dial;

struct TextCase {
    HeadingSector sector;
    std::string compass25;
    std::string compass20;
};

class SectorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(SectorTextTest, BothDials) {
    EXPECT_EQ(sectorText(GetParam().sector, Compass25), GetParam().compass25);
    EXPECT_EQ(sectorText(GetParam().sector, Compass20), GetParam().compass20);
}

// The whole string is compared, so the trailing spaces count. They differ by sector on the
// compass20 dial: two after north-east, three after the other diagonals, four after the cardinals.
INSTANTIATE_TEST_SUITE_P(
    Sectors, SectorTextTest,
    ::testing::Values(TextCase{North, "北: ", "北:    "}, TextCase{East, "东: ", "东:    "},
                      TextCase{South, "南: ", "南:    "}, TextCase{West, "西: ", "西:    "},
                      TextCase{NorthEast, "东北: ", "东北:  "},
                      TextCase{SouthEast, "东南: ", "东南:   "},
                      TextCase{SouthWest, "西南: ", "西南:   "},
                      TextCase{NorthWest, "西北: ", "西北:   "}, TextCase{None, "", ""}));

// Where a needle at `degrees` (clockwise from north, 1000 long) ends.
DialPoint needleAt(double degrees) {
    // Screen y grows downward, so the cosine is subtracted: 0 degrees ends at (1320, 320), 90 at
    // (2320, 1320).
    const double rad = degrees * std::numbers::pi / 180;
    return DialPoint{static_cast<float>(1320 + 1000 * std::sin(rad)),
                     static_cast<float>(1320 - 1000 * std::cos(rad))};
}

// The start is the fixed centre and must match as a float; the end gets a tolerance of 0.01, since
// needleAt rounds a sine and a cosine to float.
void expectNeedle(const DialState& dial, DialPoint end) {
    EXPECT_FLOAT_EQ(dial.needleStart.x, 1320);
    EXPECT_FLOAT_EQ(dial.needleStart.y, 1320);
    EXPECT_NEAR(dial.needleEnd.x, end.x, 0.01);
    EXPECT_NEAR(dial.needleEnd.y, end.y, 0.01);
}

// 200 degrees lies between south and west, so showing it does move the needle. A cardinal heading
// would leave the initial one in place.
constexpr double kEarlierNeedle = 200; // where the needle points before each case

// One heading, given in tenths and in degrees as showHeading takes it, and what the dial must then
// hold. The sector follows the unrounded value: compass20 at 899.5 tenths shows 90.0 but still
// reads north-east and turns the needle to 89.95. Above 3600 tenths the sector is empty and the
// needle stays.
struct ShowCase {
    const DialStyle* style;
    double tenths;
    double degrees;
    std::string text1;
    std::string sector;
    std::string label1;
    std::optional<double> needle; // the needle's new angle, or none when it stays
};

// GoogleTest finds this by argument-dependent lookup and names the case with it, as in "compass25
// 453"; without it the struct would be printed as raw bytes.
void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << (c.style == &Compass25 ? "compass25 " : "compass20 ") << c.tenths;
}

class ShowHeadingTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowHeadingTest, TextsAndNeedle) {
    const ShowCase& c = GetParam();
    DialState dial;
    showHeading(dial, *c.style, kEarlierNeedle * 10, kEarlierNeedle);

    showHeading(dial, *c.style, c.tenths, c.degrees);
    EXPECT_EQ(dial.headingText, c.text1);
    EXPECT_EQ(dial.sectorText, c.sector);
    EXPECT_EQ(dial.headingLine, c.label1);
    // A case without a needle angle expects the 200 degrees set above, which no case in the tables
    // uses as its own heading.
    expectNeedle(dial, needleAt(c.needle.value_or(kEarlierNeedle)));
}

constexpr std::nullopt_t kStays = std::nullopt;

// compass25 passes the rounded tenths and D = T / 10: a raw heading of 8995
// hundredths arrives as 900, one of 8985 as 898.
INSTANTIATE_TEST_SUITE_P(
    Compass25, ShowHeadingTest,
    ::testing::Values(ShowCase{&Compass25, 900, 90, "90", "东: ", "东: 90.0", kStays},
                      ShowCase{&Compass25, 898, 89.8, "89.8", "东北: ", "东北: 89.8", 89.8},
                      ShowCase{&Compass25, 453, 45.3, "45.3", "东北: ", "东北: 45.3", 45.3},
                      ShowCase{&Compass25, 0, 0, "0", "北: ", "北: 0.0", kStays},
                      ShowCase{&Compass25, 3600, 360, "360", "北: ", "北: 360.0", kStays},
                      ShowCase{&Compass25, 1355, 135.5, "135.5", "东南: ", "东南: 135.5", 135.5},
                      ShowCase{&Compass25, 1800, 180, "180", "南: ", "南: 180.0", kStays},
                      ShowCase{&Compass25, 2250, 225, "225", "西南: ", "西南: 225.0", 225},
                      ShowCase{&Compass25, 2700, 270, "270", "西: ", "西: 270.0", kStays},
                      ShowCase{&Compass25, 3155, 315.5, "315.5", "西北: ", "西北: 315.5", 315.5},
                      ShowCase{&Compass25, 3601, 360.1, "360.1", "", "360.1", kStays},
                      ShowCase{&Compass25, 6554, 655.4, "655.4", "", "655.4", kStays}));

// compass20 passes T = hundredths / 10 unrounded and D = hundredths / 100.
INSTANTIATE_TEST_SUITE_P(
    Compass20, ShowHeadingTest,
    ::testing::Values(
        ShowCase{&Compass20, 899.5, 89.95, "90.0", "东北:  ", "东北:  90.0", 89.95},
        ShowCase{&Compass20, 452.5, 45.25, "45.3", "东北:  ", "东北:  45.3", 45.25},
        ShowCase{&Compass20, 0, 0, "0.0", "北:    ", "北:    0.0", kStays},
        ShowCase{&Compass20, 900, 90, "90.0", "东:    ", "东:    90.0", kStays},
        ShowCase{&Compass20, 1800.5, 180.05, "180.1", "西南:   ", "西南:   180.1", 180.05},
        ShowCase{&Compass20, 2700, 270, "270.0", "西:    ", "西:    270.0", kStays},
        ShowCase{&Compass20, 2700.1, 270.01, "270.0", "西北:   ", "西北:   270.0", 270.01},
        ShowCase{&Compass20, 3600, 360, "360.0", "北:    ", "北:    360.0", kStays},
        ShowCase{&Compass20, 3600.1, 360.01, "360.0", "", "360.0", kStays}));

// The diagonal 45 turns the needle; the cardinal 90 after it changes the text and leaves the
// needle at 45.
TEST(ShowHeadingTest, CardinalKeepsTheLastDiagonalNeedle) {
    DialState dial;
    showHeading(dial, Compass25, 450, 45.0);
    showHeading(dial, Compass25, 900, 90.0);
    expectNeedle(dial, needleAt(45));
    EXPECT_EQ(dial.headingLine, "东: 90.0");
}

// The initial needle ends at y 360, 960 above the centre, while a needle drawn to north would end
// at 320. The check thus also tells an untouched needle from a redrawn one.
TEST(ShowHeadingTest, FirstCardinalFrameKeepsTheInitialNeedle) {
    for (const DialStyle* style : {&Compass25, &Compass20}) {
        DialState dial;
        showHeading(dial, *style, 1800, 180.0);
        EXPECT_FLOAT_EQ(dial.needleEnd.x, 1320);
        EXPECT_FLOAT_EQ(dial.needleEnd.y, 360);
    }
}

TEST(BannerTest, StartsAtTheDialsLeftInWindowFrameColour) {
    const Banner b25 = Banner::forStyle(Compass25);
    const Banner b20 = Banner::forStyle(Compass20);
    EXPECT_FLOAT_EQ(b25.left, -240);
    EXPECT_FLOAT_EQ(b20.left, -480);
    EXPECT_EQ(b25.colour, BannerColour::WindowFrame);
    EXPECT_EQ(b20.colour, BannerColour::WindowFrame);
}

// Ticks that move the banner forward before the first tick that puts it back to 150.
int stepsBeforeReset(Banner& banner) {
    // The tick that resets is not counted. Forward steps of 100 from -240, -480 or 150 never land
    // on 150 themselves, so the exact comparison below finds only a reset.
    for (int steps = 0; steps < 1000; ++steps) {
        const float before = banner.left;
        banner.tick();
        if (banner.left == 150) {
            return steps;
        }
        EXPECT_FLOAT_EQ(banner.left, before + 100);
    }
    // No reset within 1000 ticks; -1 matches no expected count, so the caller's check fails.
    return -1;
}

// The first pass depends on the start: -240 plus 103 steps is 10060, -480 plus 105 steps is 10020,
// and the next tick resets. The second count needs the same banner, left at 150 by the first call.
TEST(BannerTest, FirstPassAndCycleLengths) {
    for (const auto& [style, firstPass] :
         {std::pair{&Compass25, 103}, std::pair{&Compass20, 105}}) {
        Banner banner = Banner::forStyle(*style);
        EXPECT_EQ(stepsBeforeReset(banner), firstPass);
        EXPECT_EQ(stepsBeforeReset(banner), 99) << "from 150 to 10050, reset on the 100th tick";
    }
}

} // namespace
} // namespace compass
