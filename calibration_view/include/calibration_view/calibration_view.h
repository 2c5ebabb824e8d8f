#pragma once

#include "calibration_view/circle_fit.h"
#include "calibration_view/ellipsoid_fit.h"
#include "calibration_view/field_point.h"
#include "calibration_view/sector_coverage.h"
#include "calibration_view/sphere_coverage.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace compass {

using ViewClock = std::chrono::steady_clock;

// What the calibration view shows below its plots.
struct CalibrationTexts {
    std::string pointCount; // "点数: 412"
    std::string coverage;   // "覆盖: 30/36 扇区", all round "球面覆盖: 83/100 区域"
    std::string centre;     // "中心: X 0.1000  Y -0.0500", all round with "  Z 0.0200"
    std::string radius;     // "半径: 0.3000"
    std::string fitError;   // "拟合误差: 0.8 %"
};

// What a calibration's points are fitted with.
enum class CalibrationShape {
    Circle,            // a hard-iron calibration: the module turned flat
    Sphere,            // a soft-iron one: the module tumbled all round
    CircleUntilTilted, // a turning one: the circle, and the sphere once the points leave the plane
};

// Below the plots: flat, the circle fitted to the X-Y points and the
// sectors around its centre; all round, the ellipsoid fitted to the points
// and the regions of the sphere around it.
struct CalibrationSummary {
    bool allRound = false;
    std::optional<CircleFit> fit; // none all round
    SectorCoverage coverage;      // all empty without a circle
    std::optional<EllipsoidFit> ellipsoid;
    SphereCoverage sphere; // all empty without an ellipsoid
    CalibrationTexts texts;
};

// The calibration view without a display: the field readings of the frames
// since a calibration started (the last kMostPoints), what is fitted to
// them, whether the view is open and when it is to be drawn. A calibration
// start clears the points and opens the view; its end keeps them and takes
// no more, so the points of a module left still afterwards do not pile up.
class CalibrationView {
public:
    static constexpr std::size_t kMostPoints = 5000;
    static constexpr ViewClock::duration kDrawInterval = std::chrono::milliseconds(100);

    CalibrationView();

    // Each accepted reading, with the time its bytes arrived.
    void take(ViewClock::time_point arrival, double fieldX, double fieldY, double fieldZ);
    void startCalibration(CalibrationShape shape = CalibrationShape::Circle);
    void endCalibration();
    bool collecting() const { return collecting_; }

    // The points, oldest first.
    std::size_t size() const { return count_; }
    // Every point taken since the calibration started, the dropped ones
    // included: a drawing that has drawn `taken` of them needs only the rest.
    std::uint64_t taken() const { return taken_; }
    const FieldPoint& point(std::size_t i) const { return ring_[(first_ + i) % ring_.size()]; }
    // The points, oldest first, in the two runs the ring holds them in.
    std::array<std::span<const FieldPoint>, 2> runs() const;
    std::optional<ViewClock::time_point> lastArrival() const { return lastArrival_; }
    // Recomputed only when the points changed.
    const CalibrationSummary& summary() const;
    // Whether the points are fitted with the sphere: in a soft-iron
    // calibration, and in a turning one once they left the plane.
    bool allRound() const;
    const SpherePartition& spherePartition() const { return partition_; }

    // Points of a turning calibration whose flatness (see flatness()) comes
    // to this have left the plane, and stay all round until the next start.
    static constexpr double kLeftThePlane = 0.3;

    // Opened by a calibration start and by the key; closing it changes
    // nothing else.
    bool open() const { return open_; }
    void setOpen(bool open);
    void toggleOpen() { setOpen(!open_); }

    // How long until the view is to be drawn: none while it is closed or
    // shows the latest points, zero when now, otherwise the rest of the draw
    // interval since the last draw.
    std::optional<ViewClock::duration> drawWait(ViewClock::time_point now) const;
    void drawn(ViewClock::time_point now);

    // Goes up with every change of what the view shows.
    std::uint64_t revision() const { return revision_; }

private:
    // The X-Y points beside ring_, for the fit and the sectors.
    std::array<std::span<const PlanePoint>, 2> planeRuns() const;

    std::vector<FieldPoint> ring_;
    std::vector<PlanePoint> planeRing_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::uint64_t taken_ = 0;
    std::optional<ViewClock::time_point> lastArrival_;
    bool collecting_ = false;
    bool open_ = false;
    CalibrationShape shape_ = CalibrationShape::Circle;
    bool tilted_ = false;
    // The sums of the points and of their products about the first point,
    // for their spread as they come and go.
    struct SpreadSums {
        FieldPoint origin;
        double n = 0;
        std::array<double, 3> sum{};
        std::array<double, 6> products{}; // xx yy zz xy xz yz
        void change(const FieldPoint& p, double sign);
        double flatness() const;
    } spread_;
    SpherePartition partition_;
    std::uint64_t revision_ = 0;
    std::uint64_t drawnRevision_ = 0;
    std::optional<ViewClock::time_point> lastDraw_;

    // Goes up with every change of the points.
    std::uint64_t pointsRevision_ = 0;
    mutable SlidingCircleFit fit_;
    mutable SlidingSectorCount sectors_;
    mutable CalibrationSummary summary_;
    mutable std::uint64_t summaryRevision_ = ~std::uint64_t{0};
};

// The texts for `count` points and what was fitted to them.
CalibrationTexts calibrationTexts(std::size_t count, const std::optional<CircleFit>& fit,
                                  const SectorCoverage& coverage);
// All round: for the ellipsoid fitted to `count` points and its regions.
CalibrationTexts sphereTexts(std::size_t count, const std::optional<EllipsoidFit>& fit,
                             const SphereCoverage& coverage);

} // namespace compass
