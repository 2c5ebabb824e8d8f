/*
 * Feeds made-up points to fitCircle and sectorCoverage, then checks that the fit a CalibrationView
 * keeps up reading by reading agrees with a fresh one. The generators have fixed seeds, so a
 * failing case can be run again on the same points. The first table states its expected numbers;
 * the streams carry none, because there a fresh fit of the held points is the reference. Two plain
 * tests pin down the sector numbering and the three-point threshold.
 */
#include "calibration_view/calibration_view.h"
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
    // The distribution needs a deviation above zero, so a case without noise gets 1 here and then
    // draws nothing from it.
    std::normal_distribution<double> noise(0, arc.noise > 0 ? arc.noise : 1);
    std::vector<PlanePoint> points;
    for (int i = 0; i < arc.count; ++i) {
        // Points sit in the middle of equal steps, away from the arc's ends: 720 points over 360
        // degrees lie at 0.25, 0.75 and so on, 20 to a sector.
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
    // For the noisy cases the lower bound matters as much as the upper: 0.003 on a radius of 0.3
    // is 0.01, so an error reported near zero fails too.
    double errorFrom = 0, errorTo = 0; // the relative fit error lies between
    // Sectors of 10 degrees holding at least three points, so the three lone points of ThreePoints
    // cover none.
    int covered = 0;
};

std::vector<FitCase> fitCases() {
    const PlanePoint c{0.1, -0.05};
    // Fifty equal points here and twenty on y = 0.5 - 2x below: however many there are, neither
    // set fixes a circle.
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

// The case's name becomes part of the test's name, so it must be unique and hold letters, digits
// and underscores only.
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

TEST(SectorCoverage, EachDegreeFallsInTheSectorOfItsTensAndTheAxesBeginTheirQuadrants) {
    const PlanePoint centre{-0.2, 0.7};
    for (int degree = 0; degree < 360; ++degree) {
        // The outer two offsets lie a thousandth of a degree from a whole degree, where rounding
        // in the angle would first put a point in the wrong sector; 359.999 must still give 35.
        for (const double within : {0.001, 0.5, 0.999}) {
            const double a = (degree + within) * std::numbers::pi / 180;
            const PlanePoint p{centre.x + 0.3 * std::cos(a), centre.y + 0.3 * std::sin(a)};
            const SectorCoverage coverage = sectorCoverage(std::span(&p, 1), centre);
            EXPECT_EQ(coverage.points[degree / 10], 1) << degree + within << " degrees";
        }
    }
    const std::vector<PlanePoint> axes{{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // With the centre at zero the differences are exact, so these points lie right on the borders
    // at 0, 90, 180 and 270 degrees, and a border belongs to the sector it begins.
    const SectorCoverage coverage = sectorCoverage(axes, PlanePoint{0, 0});
    for (const int sector : {0, 9, 18, 27}) {
        EXPECT_EQ(coverage.points[sector], 1) << sector;
    }
}

// A stream of readings through the view's window of the last 5000: where
// the window has dropped the oldest, the fit kept up point by point must
// find what a fit of the points held finds.
struct StreamCase {
    std::string name;
    std::vector<PlanePoint> points;
};

// The generator is shared by the cloud and the turning streams, in the order they are built. A
// turning case put before others changes the noise of those after it.
std::vector<StreamCase> streamCases() {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 0.003);
    const auto turning = [&](int count, PlanePoint centre, double drift) {
        std::vector<PlanePoint> points;
        for (int i = 0; i < count; ++i) {
            // A turn takes 1700 readings, so a full window holds nearly three.
            const double a = i * 2 * std::numbers::pi / 1700;
            const double r = 0.3 + noise(random);
            // With a drift of 2e-4 the centre moves by 1 along both axes within a window of 5000,
            // more than three radii, and by 2.6 over 13000 readings.
            points.push_back(
                {centre.x + drift * i + r * std::cos(a), centre.y - drift * i + r * std::sin(a)});
        }
        return points;
    };
    const auto then = [](std::vector<PlanePoint> first, const std::vector<PlanePoint>& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    std::vector<PlanePoint> cloud;
    // More readings than the window holds, so by the end the turning part has been dropped and the
    // cloud is alone in it.
    for (int i = 0; i < 6000; ++i) {
        cloud.push_back({0.35 + noise(random), 0.2 + noise(random)});
    }
    std::vector<PlanePoint> line;
    for (int i = 0; i < 6000; ++i) {
        line.push_back({0.1 + 1e-4 * i, -0.3 + 2e-4 * i});
    }
    return {
        {"TurningPastTheWindow", turning(13000, {0.1, -0.05}, 0)},
        // A hard-iron field that wanders off: the sums' origin is left far behind.
        {"CentreWandering", turning(13000, {0.1, -0.05}, 2e-4)},
        {"LeftStillAfterTurning",
         then(turning(6000, {0.1, -0.05}, 0), std::vector<PlanePoint>(6000, {0.35, 0.2}))},
        // Still, with the sensor's noise: a cloud, which fixes no circle well.
        {"LeftStillInNoiseAfterTurning", then(turning(6000, {0.1, -0.05}, 0), cloud)},
        {"SlidAlongALineAfterTurning", then(turning(6000, {0.1, -0.05}, 0), line)},
        {"TurningFarFromZero", turning(9000, {250, -175}, 0)},
    };
}

class SlidingCircleFitTest : public testing::TestWithParam<StreamCase> {};

TEST_P(SlidingCircleFitTest, AgreesWithAFitOfThePointsHeld) {
    const StreamCase& c = GetParam();
    CalibrationView view;
    view.startCalibration();
    int checked = 0;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        view.take(ViewClock::time_point{}, c.points[i].x, c.points[i].y, 0);
        // Now and then, as a view opened again sees it, and point by point
        // for a while, as a view drawn often does.
        const bool stretch = i % 2500 < 40;
        // Checks fall at 0, 700, 1400 and so on, and in runs such as 2500 to 2539. The summary is
        // not asked for in between, so the view has to catch up by hundreds of readings at some
        // checks and by one at others.
        if (i % 700 != 0 && !stretch) {
            continue;
        }
        std::vector<PlanePoint> held;
        for (std::size_t k = 0; k < view.size(); ++k) {
            held.push_back({view.point(k).x, view.point(k).y});
        }
        const std::optional<CircleFit> fresh = fitCircle(held);
        const CalibrationSummary& kept = view.summary();
        ++checked;
        // Both must agree on having no circle too, as after the first two readings.
        ASSERT_EQ(kept.fit.has_value(), fresh.has_value()) << "after " << i;
        if (!fresh) {
            continue;
        }
        // The allowance grows with the distance from zero, where doubles are coarser: about
        // 1.15e-6 for a centre at (0.1, -0.05), 4.26e-4 at (250, -175).
        const double scale = 1 + std::abs(fresh->centre.x) + std::abs(fresh->centre.y);
        EXPECT_NEAR(kept.fit->centre.x, fresh->centre.x, 1e-6 * scale) << "after " << i;
        EXPECT_NEAR(kept.fit->centre.y, fresh->centre.y, 1e-6 * scale) << "after " << i;
        EXPECT_NEAR(kept.fit->radius, fresh->radius, 1e-6 * scale) << "after " << i;
        EXPECT_NEAR(kept.fit->relativeError, fresh->relativeError, 1e-6) << "after " << i;
        const SectorCoverage coverage = sectorCoverage(held, fresh->centre);
        EXPECT_EQ(kept.coverage.points, coverage.points) << "after " << i;
        EXPECT_EQ(kept.texts.centre, calibrationTexts(held.size(), fresh, coverage).centre);
    }
    // Guards against a stream too short, or a choice of checks too sparse, to prove anything;
    // checks without a circle count as well.
    EXPECT_GT(checked, 20);
}

INSTANTIATE_TEST_SUITE_P(Streams, SlidingCircleFitTest, testing::ValuesIn(streamCases()),
                         [](const auto& param) { return param.param.name; });

} // namespace
} // namespace compass
