#include "trend_view/plot_columns.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace compass {
namespace {

TEST(PlotColumns, EachColumnKeepsItsLeastAndGreatestInTheOrderTheyCame) {
    // Ten frames a column of a tenth of a second: a flat column, a spike
    // inside one, a fall, and a dip below the rest.
    PlotColumns columns(0.1);
    const auto frame = [](int n) {
        if (n == 14) {
            return 5.0; // a spike amid zeros
        }
        if (n >= 20 && n < 30) {
            return 3.0 - 0.1 * (n - 20); // falling
        }
        if (n == 37) {
            return -2.0;
        }
        return 0.0;
    };
    for (int n = 0; n < 40; ++n) {
        columns.add(n * 0.01 + 0.001, frame(n));
    }
    const std::vector<PlotPoint> points = columns.points();
    const std::vector<PlotPoint> expected = {
        {0.001, 0.0},               // flat: one point
        {0.101, 0.0}, {0.141, 5.0}, // the spike still shows
        {0.201, 3.0}, {0.291, 2.1}, // greatest first as it fell
        {0.301, 0.0}, {0.371, -2.0},
    };
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].seconds, expected[i].seconds, 1e-12) << i;
        EXPECT_NEAR(points[i].value, expected[i].value, 1e-12) << i;
    }

    // Columns that end before a time go; the one it falls in stays whole.
    columns.dropBefore(0.25);
    const std::vector<PlotPoint> kept = columns.points();
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_NEAR(kept.front().seconds, 0.201, 1e-12);
    columns.dropBefore(10);
    EXPECT_TRUE(columns.points().empty());
    columns.add(10.05, 1.5); // after a gap: a column of its own
    ASSERT_EQ(columns.points().size(), 1u);
    EXPECT_EQ(columns.points().front(), (PlotPoint{10.05, 1.5}));
}

TEST(PlotColumns, ManyFramesAPixelBecomeAtMostTwoPointsAColumn) {
    // Ten minutes at 85 frames a second into 800 columns.
    PlotColumns columns(600.0 / 800);
    double greatest = 0;
    for (int n = 0; n < 600 * 85; ++n) {
        const double value = (n * 7919) % 1000 / 10.0;
        greatest = std::max(greatest, value);
        columns.add(n / 85.0, value);
    }
    const std::vector<PlotPoint> points = columns.points();
    EXPECT_LE(points.size(), 2u * 801);
    EXPECT_GE(points.size(), 800u);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const auto& a, const auto& b) { return a.seconds < b.seconds; }));
    EXPECT_DOUBLE_EQ(
        std::max_element(points.begin(), points.end(),
                         [](const auto& a, const auto& b) { return a.value < b.value; })
            ->value,
        greatest);
}

} // namespace
} // namespace compass
