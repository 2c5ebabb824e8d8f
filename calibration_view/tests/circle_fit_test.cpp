#include "calibration_view/circle_fit.h"
#include "calibration_view/sector_coverage.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace compass {
namespace {

struct Arc {
    PlanePoint centre;
    double radius = 0;
    double fromDegrees = 0;
    double toDegrees = 360;
    int count = 0;
    double noise = 0; // standard deviation of the radial noise
};

std::vector<PlanePoint> arcPoints(const Arc& arc, std::uint32_t seed = 7) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, arc.noise > 0 ? arc.noise : 1);
    std::vector<PlanePoint> points;
    for (int i = 0; i < arc.count; ++i) {
        const double degrees =
            arc.fromDegrees + (arc.toDegrees - arc.fromDegrees) * (i + 0.5) / arc.count;
        const double a = degrees * std::numbers::pi / 180;
        const double r = arc.radius + (arc.noise > 0 ? noise(random) : 0);
        points.push_back({arc.centre.x + r * std::cos(a), arc.centre.y + r * std::sin(a)});
    }
    return points;
}

struct FitCase {
    std::string name;
    std::vector<PlanePoint> points;
    // Expected: no circle at all, or this one within `tolerance`.
    std::optional<PlanePoint> centre;
    double radius = 0;
    double tolerance = 0;
    double errorFrom = 0, errorTo = 0; // the relative fit error lies between
    int covered = 0;
};

std::vector<FitCase> fitCases() {
    const PlanePoint c{0.1, -0.05};
    std::vector<PlanePoint> oneSpot(50, PlanePoint{0.2, 0.3});
    std::vector<PlanePoint> line;
    for (int i = 0; i < 20; ++i) {
        line.push_back({0.01 * i, 0.5 - 0.02 * i});
    }
    return {
        {"FullTurn", arcPoints({c, 0.3, 0, 360, 720, 0}), c, 0.3, 1e-9, 0, 1e-9, 36},
        // One per cent radial noise: the error says about that much.
        {"FullTurnNoisy", arcPoints({c, 0.3, 0, 360, 2000, 0.003}), c, 0.3, 0.001, 0.009, 0.011,
         36},
        // The least squares of the radial distances finds the centre of a half turn too.
        {"HalfTurnNoisy", arcPoints({c, 0.3, 0, 180, 1000, 0.003}), c, 0.3, 0.003, 0.009, 0.011,
         18},
        {"QuarterTurnFarFromZero", arcPoints({{2.5, -1.75}, 0.25, 90, 180, 300, 0}),
         PlanePoint{2.5, -1.75}, 0.25, 1e-7, 0, 1e-7, 9},
        {"ThreePoints", {{1, 0}, {0, 1}, {-1, 0}}, PlanePoint{0, 0}, 1, 1e-12, 0, 1e-12, 0},
        {"OneSpot", oneSpot, std::nullopt, 0, 0, 0, 0, 0},
        {"OneLine", line, std::nullopt, 0, 0, 0, 0, 0},
        {"TwoPoints", {{1, 0}, {0, 1}}, std::nullopt, 0, 0, 0, 0, 0},
        {"NoPoints", {}, std::nullopt, 0, 0, 0, 0, 0},
    };
}

class CircleFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(CircleFitTest, FitsTheCircleAndCountsTheSectorsAroundIt) {
    const FitCase& c = GetParam();
    const std::optional<CircleFit> fit = fitCircle(c.points);
    if (!c.centre) {
        EXPECT_FALSE(fit.has_value());
        return;
    }
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->centre.x, c.centre->x, c.tolerance);
    EXPECT_NEAR(fit->centre.y, c.centre->y, c.tolerance);
    EXPECT_NEAR(fit->radius, c.radius, c.tolerance);
    EXPECT_GE(fit->relativeError, c.errorFrom);
    EXPECT_LE(fit->relativeError, c.errorTo);
    EXPECT_EQ(sectorCoverage(c.points, fit->centre).coveredCount(), c.covered);
}

INSTANTIATE_TEST_SUITE_P(Cases, CircleFitTest, testing::ValuesIn(fitCases()),
                         [](const auto& param) { return param.param.name; });

TEST(SectorCoverage, ASectorIsCoveredFromItsThirdPointAndCountedAnticlockwiseFromX) {
    const PlanePoint centre{0.1, -0.05};
    std::vector<PlanePoint> points;
    const auto at = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        points.push_back({centre.x + 0.3 * std::cos(a), centre.y + 0.3 * std::sin(a)});
    };
    for (int i = 0; i < 3; ++i) {
        at(1 + i);   // sector 0
        at(355 + i); // sector 35
        at(95 + i);  // sector 9
    }
    at(185); // sector 18: two points only
    at(186);
    points.push_back(centre); // on the centre: no sector

    const SectorCoverage coverage = sectorCoverage(points, centre);
    EXPECT_EQ(coverage.coveredCount(), 3);
    EXPECT_TRUE(coverage.covered(0));
    EXPECT_TRUE(coverage.covered(9));
    EXPECT_TRUE(coverage.covered(35));
    EXPECT_FALSE(coverage.covered(18));
    EXPECT_EQ(coverage.points[18], 2);
}

} // namespace
} // namespace compass
