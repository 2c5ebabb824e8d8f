/*
 * Checks the statistics and the text made from them against figures worked out beforehand. Each
 * test runs a table of named or typed cases through one path: angles through circularStatistics(),
 * plain values through LinearStatistics, and ready figures through statisticsLine(). Angles are
 * compared by the turn between them, since a tiny rounding error near 0 may land just below 360.
 */
#include "trend_view/channel_statistics.h"
#include "trend_view/trend_view.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass {
namespace {

// The turn between two angles, so that 359.99999 is as near to 0 as 0.00001.
double apart(double a, double b) {
    // The sign of the turn says which way round, which does not matter for a tolerance.
    return std::abs(turnDegrees(a, b));
}

struct CircularCase {
    const char* name;
    std::vector<double> angles;
    double mean, deviation, least, greatest;
};

TEST(CircularStatistics, MeanAndDeviationAroundTheCircle) {
    // The expected deviation divides by the count. For the spread around 0 the turns are -10, 10,
    // 0, -5 and 5: their squares sum to 250, 250 / 5 is 50, and its root is 7.0711.
    const CircularCase cases[] = {
        {"two either side of 0", {359.9, 0.1}, 0.0, 0.1, 359.9, 0.1},
        {"spread around 0", {350, 10, 0, 355, 5}, 0.0, 7.0711, 350, 10},
        {"all on one side of 0", {358, 359, 357}, 358, 0.8165, 357, 359},
        {"spread around 180", {170, 190, 185, 175}, 180, 7.9057, 170, 190},
        {"two either side of 180", {179.9, 180.1}, 180, 0.1, 179.9, 180.1},
        {"all one value", {42.5, 42.5, 42.5}, 42.5, 0, 42.5, 42.5},
        {"all at 0", {0, 0}, 0, 0, 0, 0},
        {"one angle", {271.3}, 271.3, 0, 271.3, 271.3},
    };
    for (const CircularCase& c : cases) {
        const ChannelStatistics s = circularStatistics(c.angles);
        EXPECT_EQ(s.count, c.angles.size()) << c.name;
        EXPECT_LT(apart(s.mean, c.mean), 1e-9) << c.name << ": " << s.mean;
        // The tolerance is wider than for the angles because the expected deviations are written
        // to four decimals.
        EXPECT_NEAR(s.deviation, c.deviation, 1e-4) << c.name;
        EXPECT_LT(apart(s.minimum, c.least), 1e-9) << c.name << ": " << s.minimum;
        EXPECT_LT(apart(s.maximum, c.greatest), 1e-9) << c.name << ": " << s.maximum;
        // apart() takes 360 and 0 as equal, so the range from 0 up to but not including 360 needs
        // its own check.
        for (const double figure : {s.mean, s.minimum, s.maximum}) {
            EXPECT_GE(figure, 0) << c.name;
            EXPECT_LT(figure, 360) << c.name;
        }
    }
    EXPECT_EQ(circularStatistics({}).count, 0u);
}

TEST(LinearStatistics, MeanDeviationAndEnds) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double mean, deviation, least, greatest;
    };
    // The large values are there for precision: their squares are near 1e12, where a double is too
    // coarse to give a variance of about 0.0067 by subtraction.
    const Case cases[] = {
        {"a few", {1, 2, 3, 4}, 2.5, 1.1180340, 1, 4},
        {"negative", {-0.25, -0.75}, -0.5, 0.25, -0.75, -0.25},
        {"a small spread on a large value",
         {1e6 + 0.1, 1e6 + 0.2, 1e6 + 0.3},
         1e6 + 0.2,
         0.0816497,
         1e6 + 0.1,
         1e6 + 0.3},
        {"all one value", {25, 25, 25}, 25, 0, 25, 25},
    };
    for (const Case& c : cases) {
        LinearStatistics acc;
        for (const double v : c.values) {
            acc.add(v);
        }
        const ChannelStatistics s = acc.result();
        EXPECT_EQ(s.count, c.values.size()) << c.name;
        EXPECT_NEAR(s.mean, c.mean, 1e-7) << c.name;
        EXPECT_NEAR(s.deviation, c.deviation, 1e-6) << c.name;
        // The ends are input values passed through unchanged, so they are compared exactly, unlike
        // the computed mean.
        EXPECT_EQ(s.minimum, c.least) << c.name;
        EXPECT_EQ(s.maximum, c.greatest) << c.name;
    }
    EXPECT_EQ(LinearStatistics{}.result().count, 0u);
}

TEST(StatisticsLine, FiguresAtTheReadoutsDecimalsAndOneMore) {
    const auto channels = trendChannels("X 轴角度", "Y 轴角度");
    struct Case {
        TrendChannel channel;
        ChannelStatistics figures;
        const char* line;
    };
    // The tilt's mean of -0.00001 rounds to zero at four decimals and must lose its minus sign.
    // The empty figures must give dashes, yet still a count of 0.
    const Case cases[] = {
        {TrendChannel::Heading,
         {5210, 35.41, 0.08, 35.2, 35.6},
         "航向: 平均 35.41  标准差 0.08  最小 35.2  最大 35.6  (5210 帧)"},
        // A mean just under 360 rounds to the dial's 0.
        {TrendChannel::Heading,
         {2, 359.999, 0.1, 359.9, 0.1},
         "航向: 平均 0.00  标准差 0.10  最小 359.9  最大 0.1  (2 帧)"},
        {TrendChannel::TiltY,
         {3, -0.00001, 0.00124, -0.002, 0.002},
         "Y 轴角度: 平均 0.0000  标准差 0.0012  最小 -0.002  最大 0.002  (3 帧)"},
        {TrendChannel::FieldZ,
         {10, 0.4, 0.000076, 0.3999, 0.4001},
         "Z 轴磁场: 平均 0.40000  标准差 0.00008  最小 0.3999  最大 0.4001  (10 帧)"},
        {TrendChannel::Temperature,
         {7, 25.4, 0.49, 25, 26},
         "温度: 平均 25.4  标准差 0.5  最小 25  最大 26  (7 帧)"},
        {TrendChannel::Heading, {}, "航向: 平均 -  标准差 -  最小 -  最大 -  (0 帧)"},
    };
    for (const Case& c : cases) {
        // The whole line is compared, so the spacing between the figures counts too.
        EXPECT_EQ(statisticsLine(channels[static_cast<std::size_t>(c.channel)], c.figures), c.line);
    }
}

} // namespace
} // namespace compass
