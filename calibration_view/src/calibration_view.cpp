#include "calibration_view/calibration_view.h"

#include "calibration_view/calibration_view_texts.h"
#include "console_common/number_text.h"

namespace compass {

namespace text = calibration_text;

CalibrationView::CalibrationView() {
    ring_.reserve(kMostPoints);
}

void CalibrationView::take(ViewClock::time_point arrival, double fieldX, double fieldY,
                           double fieldZ) {
    if (!collecting_) {
        return;
    }
    const FieldPoint p{fieldX, fieldY, fieldZ};
    if (ring_.size() < kMostPoints) {
        ring_.push_back(p);
    } else {
        ring_[first_] = p;
        first_ = (first_ + 1) % kMostPoints;
    }
    count_ = ring_.size();
    ++taken_;
    lastArrival_ = arrival;
    ++revision_;
}

const FieldPoint& CalibrationView::point(std::size_t i) const {
    return ring_[(first_ + i) % ring_.size()];
}

void CalibrationView::startCalibration() {
    ring_.clear();
    first_ = 0;
    count_ = 0;
    taken_ = 0;
    lastArrival_.reset();
    collecting_ = true;
    open_ = true;
    ++revision_;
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
    if (!open_ || drawnRevision_ == revision_) {
        return std::nullopt;
    }
    if (!lastDraw_ || now - *lastDraw_ >= kDrawInterval) {
        return ViewClock::duration::zero();
    }
    return kDrawInterval - (now - *lastDraw_);
}

void CalibrationView::drawn(ViewClock::time_point now) {
    drawnRevision_ = revision_;
    lastDraw_ = now;
}

const CalibrationSummary& CalibrationView::summary() const {
    if (summaryRevision_ == revision_) {
        return summary_;
    }
    std::vector<PlanePoint> plane;
    plane.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) {
        const FieldPoint& p = point(i);
        plane.push_back({p.x, p.y});
    }
    summary_.fit = fitCircle(plane);
    summary_.coverage =
        summary_.fit ? sectorCoverage(plane, summary_.fit->centre) : SectorCoverage{};
    summary_.texts = calibrationTexts(count_, summary_.fit, summary_.coverage);
    summaryRevision_ = revision_;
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

} // namespace compass
