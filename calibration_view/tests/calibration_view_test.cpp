/*
 * Checks a calibration view from the outside: made-up readings go in with made-up arrival times,
 * and the tests look at the points held, the fitted circle or ellipsoid, the exact texts and the
 * wait before the next drawing. Two helpers supply the readings, one flat circle and one spiral
 * over a whole ellipsoid, both without noise, so centres and radii are known beforehand. Two
 * further tests pass hand-made fits and coverages straight to the text functions.
 */
#include "calibration_view/calibration_view.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace compass {
namespace {

using namespace std::chrono_literals;

// The clock's zero. Times are handed to the view as arguments, so no test has to sleep or depends
// on how fast it runs.
const ViewClock::time_point kStart{};

// `count` readings on a circle around (0.1, -0.05) of radius 0.3, a turn every 360.
void turn(CalibrationView& view, int count, double z = 0.4) {
    for (int i = 0; i < count; ++i) {
        // One degree a reading, so a full turn puts about ten points in each of the 36 sectors.
        // The constant z keeps the points in one plane.
        const double a = i * std::numbers::pi / 180;
        view.take(kStart + i * 12ms, 0.1 + 0.3 * std::cos(a), -0.05 + 0.3 * std::sin(a), z);
    }
}

TEST(CalibrationTexts, AreWrittenExactlySo) {
    CircleFit fit{{0.1, -0.05}, 0.3, 0.008};
    SectorCoverage coverage;
    for (int s = 0; s < 30; ++s) {
        coverage.points[s] = 3;
    }
    // Two points leave this sector uncovered where three covered the others, so the count expected
    // below stays at 30.
    coverage.points[30] = 2;
    const CalibrationTexts t = calibrationTexts(412, fit, coverage);
    EXPECT_EQ(t.pointCount, "点数: 412");
    EXPECT_EQ(t.coverage, "覆盖: 30/36 扇区");
    EXPECT_EQ(t.centre, "中心: X 0.1000  Y -0.0500");
    EXPECT_EQ(t.radius, "半径: 0.3000");
    // The error is held as a fraction and shown in percent: 0.008 reads 0.8 %.
    EXPECT_EQ(t.fitError, "拟合误差: 0.8 %");

    // Without a fit the labels stay and dashes stand in for the numbers, while the count and the
    // coverage are still written.
    const CalibrationTexts none = calibrationTexts(2, std::nullopt, SectorCoverage{});
    EXPECT_EQ(none.pointCount, "点数: 2");
    EXPECT_EQ(none.coverage, "覆盖: 0/36 扇区");
    EXPECT_EQ(none.centre, "中心: X -  Y -");
    EXPECT_EQ(none.radius, "半径: -");
    EXPECT_EQ(none.fitError, "拟合误差: -");
}

TEST(CalibrationView, TakesPointsOnlyFromACalibrationStartUntilItsEnd) {
    CalibrationView view;
    // No calibration has begun, so these ten readings must leave no trace, and the view must not
    // open by itself.
    turn(view, 10);
    EXPECT_EQ(view.size(), 0u);
    EXPECT_FALSE(view.open());

    view.startCalibration();
    EXPECT_TRUE(view.open());
    EXPECT_TRUE(view.collecting());
    turn(view, 360);
    EXPECT_EQ(view.size(), 360u);
    // The arrival of the last reading, number 359 counted from 0, not the time of the first.
    EXPECT_EQ(view.lastArrival(), kStart + 359 * 12ms);
    const CalibrationSummary& s = view.summary();
    ASSERT_TRUE(s.fit.has_value());
    EXPECT_EQ(s.texts.pointCount, "点数: 360");
    EXPECT_EQ(s.texts.coverage, "覆盖: 36/36 扇区");
    EXPECT_EQ(s.texts.centre, "中心: X 0.1000  Y -0.0500");
    EXPECT_EQ(s.texts.radius, "半径: 0.3000");
    // The readings lie exactly on the circle, so what error remains is rounding and vanishes at
    // one decimal.
    EXPECT_EQ(s.texts.fitError, "拟合误差: 0.0 %");

    // The end keeps the points; a module left still adds none.
    view.endCalibration();
    // Lies on the same circle, so the fit would hardly show it if it were taken; the size and the
    // point count do.
    view.take(kStart + 10s, 0.4, -0.05, 0.4);
    EXPECT_EQ(view.size(), 360u);
    EXPECT_EQ(view.summary().texts.pointCount, "点数: 360");

    // Closing the view changes nothing of what it holds; the next start clears it.
    view.setOpen(false);
    EXPECT_EQ(view.size(), 360u);
    view.startCalibration();
    EXPECT_TRUE(view.open());
    EXPECT_EQ(view.size(), 0u);
    // A new start forgets the arrival time together with the points.
    EXPECT_FALSE(view.lastArrival().has_value());
    EXPECT_EQ(view.summary().texts.pointCount, "点数: 0");
    EXPECT_EQ(view.summary().texts.radius, "半径: -");
}

TEST(CalibrationView, KeepsTheLastPointsOnly) {
    CalibrationView view;
    view.startCalibration();
    const std::size_t extra = 123;
    // x carries the index of the reading, so each point held tells when it was taken.
    for (std::size_t i = 0; i < CalibrationView::kMostPoints + extra; ++i) {
        view.take(kStart, static_cast<double>(i), 0, 0);
    }
    ASSERT_EQ(view.size(), CalibrationView::kMostPoints);
    // Counts the readings that have since been dropped too, unlike size().
    EXPECT_EQ(view.taken(), CalibrationView::kMostPoints + extra);
    // Index 0 is the oldest point still held. With 5000 kept of 5123 taken, readings 0 to 122 are
    // gone, so x runs from 123 to 5122.
    EXPECT_EQ(view.point(0).x, static_cast<double>(extra));
    EXPECT_EQ(view.point(CalibrationView::kMostPoints - 1).x,
              static_cast<double>(CalibrationView::kMostPoints + extra - 1));
    EXPECT_EQ(view.summary().texts.pointCount, "点数: 5000");
}

TEST(CalibrationView, DrawsAtMostTenTimesASecondAndOnlyWhenOpenAndChanged) {
    CalibrationView view;
    EXPECT_FALSE(view.drawWait(kStart).has_value()); // closed
    view.startCalibration();
    // Opening counts as a change: the empty view is due at once, before any reading.
    EXPECT_EQ(view.drawWait(kStart), ViewClock::duration::zero());
    view.drawn(kStart);
    EXPECT_FALSE(view.drawWait(kStart + 1ms).has_value()); // nothing new

    view.take(kStart + 30ms, 0.1, 0.2, 0.3);
    // The last drawing was at 0 ms and the next may come 100 ms after it, so 70 ms are left at 30
    // ms.
    EXPECT_EQ(view.drawWait(kStart + 30ms), 70ms);
    EXPECT_EQ(view.drawWait(kStart + 100ms), ViewClock::duration::zero());
    view.drawn(kStart + 100ms);

    // Closed, nothing is drawn; opened again, at once.
    view.take(kStart + 110ms, 0.1, 0.2, 0.3);
    view.toggleOpen();
    EXPECT_FALSE(view.open());
    // The reading at 110 ms is not drawn yet, but a closed view asks for no drawing at all.
    EXPECT_FALSE(view.drawWait(kStart + 120ms).has_value());
    view.toggleOpen();
    // Only 30 ms after the drawing at 100 ms: reopening does not wait out the interval.
    EXPECT_EQ(view.drawWait(kStart + 130ms), ViewClock::duration::zero());
}

// `count` readings of a module tumbled all round: its field's direction on
// a spiral from +Z to -Z, a turn every 20 readings, around (0.1, -0.05, 0.2)
// with a field of 0.5, stretched along X by a tenth.
void tumble(CalibrationView& view, int count) {
    for (int i = 0; i < count; ++i) {
        // The half step keeps the readings off the poles and spaces them evenly in angle from both
        // ends.
        const double polar = std::numbers::pi * (i + 0.5) / count;
        const double turn = i * 2 * std::numbers::pi / 20;
        view.take(kStart + i * 12ms, 0.1 + 0.55 * std::sin(polar) * std::cos(turn),
                  -0.05 + 0.5 * std::sin(polar) * std::sin(turn), 0.2 + 0.5 * std::cos(polar));
    }
}

TEST(CalibrationView, SoftIronFitsTheSphereAndCountsItsRegions) {
    CalibrationView view;
    view.startCalibration(CalibrationShape::Sphere);
    EXPECT_TRUE(view.allRound());
    // The shape given at the start already decides the wording, before there is a point to fit.
    EXPECT_EQ(view.summary().texts.coverage, "球面覆盖: 0/100 区域");
    EXPECT_EQ(view.summary().texts.centre, "中心: X -  Y -  Z -");
    tumble(view, 2000);
    const CalibrationSummary& s = view.summary();
    EXPECT_TRUE(s.allRound);
    EXPECT_FALSE(s.fit.has_value()) << "no circle all round";
    ASSERT_TRUE(s.ellipsoid.has_value());
    EXPECT_EQ(s.texts.centre, "中心: X 0.1000  Y -0.0500  Z 0.2000");
    EXPECT_EQ(s.texts.fitError, "拟合误差: 0.0 %");
    EXPECT_EQ(s.texts.coverage, "球面覆盖: 100/100 区域");
    // The field after correction: the geometric mean of the semi-axes.
    EXPECT_NEAR(s.ellipsoid->radius, std::cbrt(0.55 * 0.5 * 0.5), 1e-6);

    // A hard-iron calibration next: the circle again.
    view.startCalibration(CalibrationShape::Circle);
    // These readings leave the plane just as before, yet a calibration started as a circle must
    // not go over to the sphere.
    tumble(view, 400);
    EXPECT_FALSE(view.summary().allRound);
    EXPECT_FALSE(view.summary().ellipsoid.has_value());
    // Searching back from position 0 tests the beginning of the text. The sphere's wording holds
    // the same characters further in, so a plain find would not tell the two apart.
    EXPECT_EQ(view.summary().texts.coverage.rfind("覆盖: ", 0), 0u);
}

TEST(CalibrationView, ATurningCalibrationGoesAllRoundOnceThePointsLeaveThePlane) {
    CalibrationView view;
    view.startCalibration(CalibrationShape::CircleUntilTilted);
    // Two full turns at one height: however many flat readings come, they must not set off the
    // change.
    turn(view, 720); // flat
    EXPECT_FALSE(view.allRound());
    EXPECT_TRUE(view.summary().fit.has_value());
    EXPECT_EQ(view.summary().texts.coverage, "覆盖: 36/36 扇区");
    tumble(view, 1000);
    EXPECT_TRUE(view.allRound());
    // An ellipsoid is expected although the 720 flat readings, which do not lie on it, came first.
    EXPECT_TRUE(view.summary().ellipsoid.has_value());
    // It stays so while the points are flat again, until the next start.
    turn(view, 720);
    // Going all round is remembered rather than judged afresh from the latest points; the next
    // start resets it.
    EXPECT_TRUE(view.allRound());
    view.startCalibration(CalibrationShape::CircleUntilTilted);
    EXPECT_FALSE(view.allRound());
}

TEST(SphereTexts, AreWrittenExactlySo) {
    // Only the values that the expected texts show are set; the matrices play no part here.
    EllipsoidFit fit;
    fit.centre = {0.1, -0.05, 0.02};
    fit.radius = 0.47;
    fit.relativeError = 0.012;
    SphereCoverage coverage;
    // 83 of the 100 regions get three points each and the rest none, which gives the 83/100 below.
    for (int r = 0; r < 83; ++r) {
        coverage.points[r] = 3;
    }
    const CalibrationTexts t = sphereTexts(1412, fit, coverage);
    EXPECT_EQ(t.pointCount, "点数: 1412");
    EXPECT_EQ(t.coverage, "球面覆盖: 83/100 区域");
    EXPECT_EQ(t.centre, "中心: X 0.1000  Y -0.0500  Z 0.0200");
    EXPECT_EQ(t.radius, "半径: 0.4700");
    EXPECT_EQ(t.fitError, "拟合误差: 1.2 %");
}

} // namespace
} // namespace compass
