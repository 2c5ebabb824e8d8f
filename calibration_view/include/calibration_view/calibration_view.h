#pragma once

#include "calibration_view/circle_fit.h"
#include "calibration_view/sector_coverage.h"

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

struct FieldPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

// What the calibration view shows below its plots.
struct CalibrationTexts {
    std::string pointCount; // "点数: 412"
    std::string coverage;   // "覆盖: 30/36 扇区"
    std::string centre;     // "中心: X 0.1000  Y -0.0500"
    std::string radius;     // "半径: 0.3000"
    std::string fitError;   // "拟合误差: 0.8 %"
};

// The circle fitted to the X-Y points, the sectors around its centre and the texts.
struct CalibrationSummary {
    std::optional<CircleFit> fit;
    SectorCoverage coverage; // all empty without a fit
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
    void startCalibration();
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

} // namespace compass
