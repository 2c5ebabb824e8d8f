/*
 * Keeps the field readings of a running calibration in a ring and turns them into the figures
 * below the plots. Each reading taken updates the running sums at once, while the fit, the
 * coverage and the texts wait until summary() is asked for and are then cached. Two counters drive
 * this: one for the points, which outdates the cached summary, and one for whatever the view
 * shows, which makes a draw due. The X-Y ring shares its indices with the field ring, so both must
 * change together.
 */
#include "calibration_view/calibration_view.h"

#include "calibration_view/calibration_view_texts.h"
#include "console_common/number_text.h"

namespace compass {

namespace text = calibration_text;

CalibrationView::CalibrationView() {
    ring_.reserve(kMostPoints);
    planeRing_.reserve(kMostPoints);
}

void CalibrationView::take(ViewClock::time_point arrival, double fieldX, double fieldY,
                           double fieldZ) {
    if (!collecting_) {
        return;
    }
    const FieldPoint p{fieldX, fieldY, fieldZ};
    const PlanePoint plane{fieldX, fieldY};
    // While the ring fills, first_ stays 0 and slot order is age order.
    if (ring_.size() < kMostPoints) {
        ring_.push_back(p);
        planeRing_.push_back(plane);
    } else {
        // The oldest point has to leave the sums before its slot is overwritten, as its values are
        // what gets subtracted.
        spread_.change(ring_[first_], -1);
        fit_.remove(planeRing_[first_]);
        sectors_.remove();
        ring_[first_] = p;
        planeRing_[first_] = plane;
        // The 5001st point lands in slot 0 and first_ becomes 1, so the newest point is the one
        // just before first_.
        first_ = (first_ + 1) % kMostPoints;
    }
    // Only the first point after a start finds n at 0, since a full ring still holds 4999 after a
    // removal. The origin must then stay put, or later removals would subtract other offsets than
    // were added.
    if (spread_.n == 0) {
        spread_.origin = p;
    }
    spread_.change(p, 1);
    // Tested with the new point already in the sums; once set, tilted_ holds even if the points
    // flatten again.
    if (shape_ == CalibrationShape::CircleUntilTilted && !tilted_ &&
        spread_.flatness() >= kLeftThePlane) {
        tilted_ = true;
    }
    // Fed all round too, so that the circle's sums and sectors keep step with the X-Y ring.
    fit_.add(plane);
    sectors_.add();
    count_ = ring_.size();
    ++taken_;
    lastArrival_ = arrival;
    ++revision_;
    ++pointsRevision_;
}

std::array<std::span<const FieldPoint>, 2> CalibrationView::runs() const {
    const std::span<const FieldPoint> all(ring_);
    // With first_ at 3 in a full ring, the older run is slots 3 to 4999 and the newer one slots 0
    // to 2. Until the ring wraps, the second run is empty.
    return {all.subspan(first_), all.first(first_)};
}

void CalibrationView::startCalibration(CalibrationShape shape) {
    shape_ = shape;
    tilted_ = false;
    spread_ = SpreadSums{};
    ring_.clear();
    planeRing_.clear();
    fit_.clear();
    sectors_.clear();
    // Must go back to 0 with the rings emptied, or runs() would cut a span beyond its end.
    first_ = 0;
    count_ = 0;
    taken_ = 0;
    lastArrival_.reset();
    collecting_ = true;
    open_ = true;
    ++revision_;
    ++pointsRevision_;
}

void CalibrationView::endCalibration() {
    collecting_ = false;
}

void CalibrationView::setOpen(bool open) {
    if (open_ == open) {
        return;
    }
    open_ = open;
    // A view opened again shows what came while it was closed, at once.
    lastDraw_.reset();
    ++revision_;
}

std::optional<ViewClock::duration> CalibrationView::drawWait(ViewClock::time_point now) const {
    // A closed view keeps its outstanding revision, so points taken meanwhile are still due when
    // it opens.
    if (!open_ || drawnRevision_ == revision_) {
        return std::nullopt;
    }
    if (!lastDraw_ || now - *lastDraw_ >= kDrawInterval) {
        return ViewClock::duration::zero();
    }
    // A draw 30 ms ago leaves 70 ms to wait.
    return kDrawInterval - (now - *lastDraw_);
}

void CalibrationView::drawn(ViewClock::time_point now) {
    // Marks everything up to now as shown, so call it before taking further readings, or those
    // would count as drawn.
    drawnRevision_ = revision_;
    lastDraw_ = now;
}

std::array<std::span<const PlanePoint>, 2> CalibrationView::planeRuns() const {
    const std::span<const PlanePoint> all(planeRing_);
    return {all.subspan(first_), all.first(first_)};
}

bool CalibrationView::allRound() const {
    return shape_ == CalibrationShape::Sphere || tilted_;
}

// A sign of 1 adds the point and -1 takes it out again.
void CalibrationView::SpreadSums::change(const FieldPoint& p, double sign) {
    const std::array<double, 3> d{p.x - origin.x, p.y - origin.y, p.z - origin.z};
    n += sign;
    for (int a = 0; a < 3; ++a) {
        sum[a] += sign * d[a];
    }
    products[0] += sign * d[0] * d[0];
    products[1] += sign * d[1] * d[1];
    products[2] += sign * d[2] * d[2];
    products[3] += sign * d[0] * d[1];
    products[4] += sign * d[0] * d[2];
    products[5] += sign * d[1] * d[2];
}

double CalibrationView::SpreadSums::flatness() const {
    if (n < 2) {
        return 0;
    }
    // The covariance, as three points spanning it would give it.
    const std::array<double, 3> mean{sum[0] / n, sum[1] / n, sum[2] / n};
    // Mean product less product of means: offsets 0 and 2 on one axis give 4/2 - 1*1 = 1. The
    // choice of origin cancels out.
    const auto cov = [&](int k, int a, int b) { return products[k] / n - mean[a] * mean[b]; };
    return covarianceFlatness(
        {cov(0, 0, 0), cov(1, 1, 1), cov(2, 2, 2), cov(3, 0, 1), cov(4, 0, 2), cov(5, 1, 2)});
}

const CalibrationSummary& CalibrationView::summary() const {
    // A change of shape or a tilt comes with a new points revision, so this one test covers them.
    // The reference returned is to the cache, which a later call may rewrite.
    if (summaryRevision_ == pointsRevision_) {
        return summary_;
    }
    summary_.allRound = allRound();
    if (summary_.allRound) {
        const auto [older, newer] = runs();
        summary_.fit.reset();
        summary_.coverage = SectorCoverage{};
        // Fitted anew over all held points, unlike the circle, which works from running sums.
        summary_.ellipsoid = fitEllipsoid(older, newer);
        summary_.sphere = summary_.ellipsoid
                              ? sphereCoverage(partition_, *summary_.ellipsoid, older, newer)
                              : SphereCoverage{};
        summary_.texts = sphereTexts(count_, summary_.ellipsoid, summary_.sphere);
        summaryRevision_ = pointsRevision_;
        return summary_;
    }
    summary_.ellipsoid.reset();
    summary_.sphere = SphereCoverage{};
    const auto [older, newer] = planeRuns();
    // The circle comes first because the sectors are counted around its centre.
    summary_.fit = fit_.fit(older, newer);
    summary_.coverage =
        summary_.fit ? sectors_.count(older, newer, summary_.fit->centre, summary_.fit->radius)
                     : SectorCoverage{};
    summary_.texts = calibrationTexts(count_, summary_.fit, summary_.coverage);
    summaryRevision_ = pointsRevision_;
    return summary_;
}

CalibrationTexts calibrationTexts(std::size_t count, const std::optional<CircleFit>& fit,
                                  const SectorCoverage& coverage) {
    CalibrationTexts t;
    t.pointCount = std::string(text::kPointCount) + formatPlain(static_cast<long long>(count));
    t.coverage = std::string(text::kCoverage) + formatPlain(coverage.coveredCount()) + "/" +
                 formatPlain(SectorCoverage::kSectors) + std::string(text::kSectors);
    if (fit) {
        t.centre = std::string(text::kCentreX) + format0_0000(fit->centre.x) +
                   std::string(text::kCentreY) + format0_0000(fit->centre.y);
        t.radius = std::string(text::kRadius) + format0_0000(fit->radius);
        // The error is a fraction of the radius: 0.008 is shown as 0.8 %.
        t.fitError = std::string(text::kFitError) + format0_0(fit->relativeError * 100) +
                     std::string(text::kPercent);
    } else {
        t.centre = std::string(text::kCentreX) + std::string(text::kNoFigure) +
                   std::string(text::kCentreY) + std::string(text::kNoFigure);
        t.radius = std::string(text::kRadius) + std::string(text::kNoFigure);
        t.fitError = std::string(text::kFitError) + std::string(text::kNoFigure);
    }
    return t;
}

CalibrationTexts sphereTexts(std::size_t count, const std::optional<EllipsoidFit>& fit,
                             const SphereCoverage& coverage) {
    CalibrationTexts t;
    t.pointCount = std::string(text::kPointCount) + formatPlain(static_cast<long long>(count));
    t.coverage = std::string(text::kSphereCoverage) + formatPlain(coverage.coveredCount()) + "/" +
                 formatPlain(SpherePartition::kRegions) + std::string(text::kRegions);
    const std::string none(text::kNoFigure);
    if (fit) {
        t.centre = std::string(text::kCentreX) + format0_0000(fit->centre.x) +
                   std::string(text::kCentreY) + format0_0000(fit->centre.y) +
                   std::string(text::kCentreZ) + format0_0000(fit->centre.z);
        t.radius = std::string(text::kRadius) + format0_0000(fit->radius);
        t.fitError = std::string(text::kFitError) + format0_0(fit->relativeError * 100) +
                     std::string(text::kPercent);
    } else {
        t.centre = std::string(text::kCentreX) + none + std::string(text::kCentreY) + none +
                   std::string(text::kCentreZ) + none;
        t.radius = std::string(text::kRadius) + none;
        t.fitError = std::string(text::kFitError) + none;
    }
    return t;
}

} // namespace compass
