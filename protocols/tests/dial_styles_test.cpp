/*
 * Checks how a heading is shown on the dial and how the banner moves, for the styles taken from
 * the two protocol descriptions. The heading cases run through one helper that first turns the
 * needle to a known angle and then shows the heading under test, so a needle that stays can be
 * told from one that moves. The expected needle end is worked out here from the angle and not
 * taken from the dial code. The banner cases count ticks up to the jump back.
 */
#include "console_common/heading_dial.h"
#include "protocol20/legacy_description.h"
#include "protocol25/description.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <string>

namespace compass {
namespace {

using enum HeadingSector;

// The two dials as their protocols describe them.
const DialStyle& Compass25 = addressedProtocol().dial;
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

// The trailing spaces are part of the compared text. In the legacy style northeast has two, the
// other diagonals three and the cardinals four.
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
    // North is up and y grows downward, hence the minus on the cosine: 0 degrees ends at (1320,
    // 320), 90 degrees at (2320, 1320).
    const double rad = degrees * std::numbers::pi / 180;
    return DialPoint{static_cast<float>(1320 + 1000 * std::sin(rad)),
                     static_cast<float>(1320 - 1000 * std::cos(rad))};
}

void expectNeedle(const DialState& dial, DialPoint end) {
    EXPECT_FLOAT_EQ(dial.needleStart.x, 1320);
    EXPECT_FLOAT_EQ(dial.needleStart.y, 1320);
    // On a needle 1000 long a hundredth of a degree moves the end by about 0.17, so this tolerance
    // still tells 270.01 from 270.
    EXPECT_NEAR(dial.needleEnd.x, end.x, 0.01);
    EXPECT_NEAR(dial.needleEnd.y, end.y, 0.01);
}

// Has to lie off the four cardinal directions: a cardinal heading leaves the needle alone, so it
// could not set the starting position.
constexpr double kEarlierNeedle = 200; // where the needle points before each case

constexpr std::nullopt_t kStays = std::nullopt;

// The dial after a heading, from a needle that pointed elsewhere before.
void expectShown(const DialStyle& style, double tenths, double degrees, const std::string& text1,
                 const std::string& sector, const std::string& label1,
                 std::optional<double> needle) {
    DialState dial;
    // The first call only places the needle; its texts have to be replaced by the second.
    showHeading(dial, style, kEarlierNeedle * 10, kEarlierNeedle);

    showHeading(dial, style, tenths, degrees);
    EXPECT_EQ(dial.headingText, text1);
    EXPECT_EQ(dial.sectorText, sector);
    EXPECT_EQ(dial.headingLine, label1);
    // With no expected angle the needle must still be where the first call put it.
    expectNeedle(dial, needleAt(needle.value_or(kEarlierNeedle)));
}

// compass25 passes the rounded tenths and D = T / 10: a raw heading of 8995
// hundredths arrives as 900, one of 8985 as 898.
struct Case25 {
    int tenths;
    std::string text1;
    std::string sector;
    std::string label1;
    std::optional<double> needle; // the needle's new angle, or none when it stays
};

class ShowHeading25Test : public ::testing::TestWithParam<Case25> {};

TEST_P(ShowHeading25Test, TextsAndNeedle) {
    const Case25& c = GetParam();
    SCOPED_TRACE(c.tenths);
    expectShown(Compass25, c.tenths, c.tenths / 10.0, c.text1, c.sector, c.label1, c.needle);
}

// A cardinal is matched on the exact tenths: 900 is east and keeps the needle, 898 is northeast
// and moves it. Above 3600 the sector is empty, the line is the bare number and the needle stays;
// 6554 is what the largest raw heading, 65535, rounds to. The box drops a zero fraction (\"90\")
// while the line keeps it (\"90.0\").
INSTANTIATE_TEST_SUITE_P(Compass25, ShowHeading25Test,
                         ::testing::Values(Case25{900, "90", "东: ", "东: 90.0", kStays},
                                           Case25{898, "89.8", "东北: ", "东北: 89.8", 89.8},
                                           Case25{453, "45.3", "东北: ", "东北: 45.3", 45.3},
                                           Case25{0, "0", "北: ", "北: 0.0", kStays},
                                           Case25{3600, "360", "北: ", "北: 360.0", kStays},
                                           Case25{1355, "135.5", "东南: ", "东南: 135.5", 135.5},
                                           Case25{1800, "180", "南: ", "南: 180.0", kStays},
                                           Case25{2250, "225", "西南: ", "西南: 225.0", 225},
                                           Case25{2700, "270", "西: ", "西: 270.0", kStays},
                                           Case25{3155, "315.5", "西北: ", "西北: 315.5", 315.5},
                                           Case25{3601, "360.1", "", "360.1", kStays},
                                           Case25{6554, "655.4", "", "655.4", kStays}));

// compass20 passes T = hundredths / 10 unrounded and D = hundredths / 100;
// its heading line is the sector and the heading box's text.
struct Case20 {
    int hundredths;
    std::string text1;
    std::string sector;
    std::optional<double> needle;
};

class ShowHeading20Test : public ::testing::TestWithParam<Case20> {};

TEST_P(ShowHeading20Test, TextsAndNeedle) {
    const Case20& c = GetParam();
    SCOPED_TRACE(c.hundredths);
    expectShown(Compass20, c.hundredths / 10.0, c.hundredths / 100.0, c.text1, c.sector,
                c.sector + c.text1, c.needle);
}

// The sector comes from the unrounded value, the text from the rounded one, so they may seem to
// disagree: 8995 reads \"90.0\" yet is northeast and moves the needle, and 36001 reads \"360.0\"
// yet has no sector. An exact half goes up in the text, 45.25 to \"45.3\".
INSTANTIATE_TEST_SUITE_P(Compass20, ShowHeading20Test,
                         ::testing::Values(Case20{8995, "90.0", "东北:  ", 89.95},
                                           Case20{4525, "45.3", "东北:  ", 45.25},
                                           Case20{0, "0.0", "北:    ", kStays},
                                           Case20{9000, "90.0", "东:    ", kStays},
                                           Case20{18005, "180.1", "西南:   ", 180.05},
                                           Case20{27000, "270.0", "西:    ", kStays},
                                           Case20{27001, "270.0", "西北:   ", 270.01},
                                           Case20{36000, "360.0", "北:    ", kStays},
                                           Case20{36001, "360.0", "", kStays}));

TEST(ShowHeadingTest, CardinalKeepsTheLastDiagonalNeedle) {
    DialState dial;
    showHeading(dial, Compass25, 450, 45.0);
    showHeading(dial, Compass25, 900, 90.0);
    expectNeedle(dial, needleAt(45));
    EXPECT_EQ(dial.headingLine, "东: 90.0");
}

// The needle a new dial starts with ends at y 360, so it is 960 long; a drawn north needle would
// end at 320. The check therefore also fails if the needle is redrawn.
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
    // The bound makes a banner that never resets return -1 instead of hanging the test.
    for (int steps = 0; steps < 1000; ++steps) {
        const float before = banner.left;
        banner.tick();
        // Checked after the tick, so a banner that starts at 150 is not taken for one just reset.
        // The exact comparison works because the positions are whole numbers, and steps of 100
        // from -240 or -480 pass 150 by.
        if (banner.left == 150) {
            return steps;
        }
        EXPECT_FLOAT_EQ(banner.left, before + 100);
    }
    return -1;
}

// From -240, 103 steps reach 10060; from -480, 105 steps reach 10020. The tick after that resets,
// and from then on both styles share the same cycle.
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
