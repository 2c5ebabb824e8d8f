/*
 * Turns the view's field points into pixels. plotRange picks one scale and three centres for the
 * plots; FieldPlot::follow then either redraws the kept image whole or adds just the dots that
 * came since. paintEvent copies that image to the screen and lays the fitted circle over it, so a
 * moving circle costs no redraw of the points. drawnTaken_ and redrawnTaken_ are compared with the
 * view's running total, which tells new points from drawn ones and a restart from a continuation.
 */
#include "calibration_widgets/field_plot.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace compass {

namespace {

constexpr int kMargin = 18; // pixels around the plotting square, for the axis names
// At 85 frames a second, about once a second.
constexpr std::uint64_t kDroppedBeforeRedraw = 85;

double across(const FieldPoint& p, FieldPlane plane) {
    return plane == FieldPlane::YZ ? p.y : p.x;
}
double up(const FieldPoint& p, FieldPlane plane) {
    return plane == FieldPlane::XY ? p.y : p.z;
}
const char* axisNames(FieldPlane plane) {
    switch (plane) {
    case FieldPlane::XY:
        return "XY";
    case FieldPlane::XZ:
        return "XZ";
    case FieldPlane::YZ:
        return "YZ";
    }
    return "XY";
}

// The half span after `needed` from 0.05 on: 0.05, 0.1, 0.2, 0.5, 1, 2, 5, ...
double steppedHalfSpan(double needed) {
    // The first two steps, 0.01 and 0.02, fall below the floor of 0.05. A need of 0.36 passes over
    // 0.05, 0.1 and 0.2 and gives 0.5. Past 5e9 the steps end and the need itself is returned.
    double decade = 0.01;
    for (int i = 0; i < 12; ++i, decade *= 10) {
        for (const double step : {1.0, 2.0, 5.0}) {
            const double span = step * decade;
            if (span >= 0.05 && span >= needed) {
                return span;
            }
        }
    }
    return needed;
}

} // namespace

PlotRange plotRange(const CalibrationView& view, const PlotRange& previous) {
    if (view.size() == 0) {
        return previous;
    }
    std::array<double, 3> low{}, high{};
    low.fill(std::numeric_limits<double>::infinity());
    high.fill(-std::numeric_limits<double>::infinity());
    for (const std::span<const FieldPoint> run : view.runs()) {
        for (const FieldPoint& p : run) {
            const std::array<double, 3> v{p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], v[a]);
                high[a] = std::max(high[a], v[a]);
            }
        }
    }
    const auto fits = [&](const PlotRange& r) {
        for (const FieldPlane plane : {FieldPlane::XY, FieldPlane::XZ, FieldPlane::YZ}) {
            const QPointF mid = r.mids[static_cast<int>(plane)];
            const int a = plane == FieldPlane::YZ ? 1 : 0;
            const int b = plane == FieldPlane::XY ? 1 : 2;
            if (low[a] < mid.x() - r.halfSpan || high[a] > mid.x() + r.halfSpan ||
                low[b] < mid.y() - r.halfSpan || high[b] > mid.y() + r.halfSpan) {
                return false;
            }
        }
        return true;
    };
    double spread = 0;
    for (int a = 0; a < 3; ++a) {
        spread = std::max(spread, (high[a] - low[a]) / 2);
    }
    // A circle of radius 0.3 has a spread of 0.3, needs 0.36 with the margin and gets 0.5. A
    // previous span of 2 that fits is then kept, being four times that, and one of 5 is not.
    const double halfSpan = steppedHalfSpan(spread * 1.2);
    // Kept while it holds the points, unless it is far too large for them (a
    // range left from an earlier calibration).
    if (previous.halfSpan > 0 && fits(previous) && previous.halfSpan <= 4 * halfSpan) {
        return previous;
    }
    PlotRange range;
    range.halfSpan = halfSpan;
    // Centres on a grid of a quarter span, so that they move seldom.
    const double grid = range.halfSpan / 4;
    // With a half span of 0.5 the grid is 0.125, so a middle of 0.1 becomes 0.125. Rounding shifts
    // a centre by at most an eighth of the half span, less than the sixth the margin leaves free.
    const auto mid = [&](int a) { return std::round((low[a] + high[a]) / 2 / grid) * grid; };
    range.mids = {QPointF(mid(0), mid(1)), QPointF(mid(0), mid(2)), QPointF(mid(1), mid(2))};
    if (!fits(range)) {
        range.halfSpan = steppedHalfSpan(range.halfSpan * 1.01);
    }
    return range;
}

// The points come in the widget's units and are scaled to the image's pixels here. Writing whole
// QRgb values needs an image of 32 bits a pixel.
void drawDots(QImage& image, std::span<const QPointF> points, QRgb colour) {
    const double ratio = image.devicePixelRatio();
    const double half = ratio; // of the pen's width, in the image's pixels
    const int width = image.width();
    const int height = image.height();
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // The first pixel whose centre lies past `edge`, within 0 and `limit`.
    const auto firstPast = [](double edge, int limit) {
        // Pixel n has its centre at n + 0.5. A point at x = 10 with half = 1 has edges 9 and 11,
        // which give 9 and 11: pixels 9 and 10 are filled.
        const double t = edge - 0.5;
        // Written this way round so that NaN ends here too; both edges are then 0 and nothing is
        // filled.
        if (!(t >= 0)) {
            return 0;
        }
        // Compared before the cast, because a double beyond int's range has no defined value as an
        // int.
        return t >= limit ? limit : std::min(limit, static_cast<int>(t) + 1);
    };
    for (const QPointF& p : points) {
        const double x = p.x() * ratio;
        const double y = p.y() * ratio;
        const int x0 = firstPast(x - half, width);
        const int x1 = firstPast(x + half, width);
        const int y0 = firstPast(y - half, height);
        const int y1 = firstPast(y + half, height);
        for (int row = y0; row < y1; ++row) {
            auto* line = reinterpret_cast<QRgb*>(bits + row * stride);
            std::fill(line + x0, line + x1, colour);
        }
    }
}

FieldPlot::FieldPlot(const CalibrationView& view, FieldPlane plane, QWidget* parent)
    : QWidget(parent), view_(view), plane_(plane) {
    // Qt clears nothing behind this widget, so paintEvent has to cover the whole area it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QString::fromLatin1(axisNames(plane)));
    setAccessibleName(objectName());
}

QPointF FieldPlot::planeToPixels(double a, double b) const {
    const double side = std::min(width(), height()) - 2.0 * kMargin;
    // Before the first range the span is 0, and the scale would divide by it.
    const double half = range_.halfSpan > 0 ? range_.halfSpan : 0.5;
    // A widget 280 pixels wide leaves 244; with a half span of 0.5 that is 244 pixels a unit, and
    // a point 0.25 right of the middle lands at 140 + 61 = 201.
    const double scale = side / (2 * half);
    const QPointF mid = range_.mids[static_cast<int>(plane_)];
    return {width() / 2.0 + (a - mid.x()) * scale, height() / 2.0 - (b - mid.y()) * scale};
}

void FieldPlot::follow(const PlotRange& range) {
    const bool cleared = view_.taken() < drawnTaken_;
    // Dots the view has dropped cannot be taken out of the image singly, as others may share their
    // pixels. They stay until 85 points have come since the last full redraw.
    const bool dropping = view_.taken() > view_.size() &&
                          view_.taken() - redrawnTaken_ >= kDroppedBeforeRedraw &&
                          view_.taken() > drawnTaken_;
    if (range != range_ || cleared || dropping || points_.isNull() || dirty_) {
        range_ = range;
        redrawPoints();
        drawnCircle_ = circleShape();
        update();
        return;
    }
    // Only where new points came, and where the circle was and is once it
    // moved by a pixel or covers another sector.
    QRect changed = drawNewPoints();
    if (plane_ == FieldPlane::XY) {
        const std::optional<CircleShape> circle = circleShape();
        if (circle != drawnCircle_) {
            constexpr int kPen = 8; // the arcs' pen and the centre's cross
            // The old box has to be repainted to remove the circle there, the new one to show it.
            for (const auto& shape : {drawnCircle_, circle}) {
                if (shape) {
                    changed |= shape->box.adjusted(-kPen, -kPen, kPen, kPen);
                }
            }
            drawnCircle_ = circle;
        }
    }
    if (!changed.isEmpty()) {
        update(changed);
    }
}

void FieldPlot::resizeEvent(QResizeEvent*) {
    dirty_ = true;
}

void FieldPlot::redrawPoints() {
    const qreal ratio = devicePixelRatioF();
    if (points_.size() != size() * ratio) {
        points_ = QImage(size() * ratio, QImage::Format_RGB32);
        points_.setDevicePixelRatio(ratio);
    }
    points_.fill(Qt::white);
    {
        // The block ends this painter before drawNewPoints writes to the image's bits.
        QPainter painter(&points_);
        painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0));
        const double side = std::min(width(), height()) - 2.0 * kMargin;
        const QRectF square(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
        painter.drawRect(square);
        painter.drawLine(QPointF(square.center().x(), square.top()),
                         QPointF(square.center().x(), square.bottom()));
        painter.drawLine(QPointF(square.left(), square.center().y()),
                         QPointF(square.right(), square.center().y()));
        painter.setPen(Qt::black);
        const char* names = axisNames(plane_);
        painter.drawText(QRectF(square.right() - 40, square.bottom(), 40, kMargin),
                         Qt::AlignRight | Qt::AlignVCenter, QString(QChar(names[0])));
        painter.drawText(
            QRectF(square.left() - kMargin, square.top() - kMargin, kMargin * 2, kMargin),
            Qt::AlignCenter, QString(QChar(names[1])));
        const QPointF mid = range_.mids[static_cast<int>(plane_)];
        const auto label = [](double v) { return QString::number(v, 'g', 3); };
        painter.drawText(QRectF(square.left(), square.bottom(), 60, kMargin),
                         Qt::AlignLeft | Qt::AlignVCenter, label(mid.x() - range_.halfSpan));
        painter.drawText(QRectF(square.left() + 4, square.top(), 60, kMargin),
                         Qt::AlignLeft | Qt::AlignVCenter, label(mid.y() + range_.halfSpan));
    }
    // Wound back to just before the oldest point held, so that drawNewPoints takes all that are
    // held.
    drawnTaken_ = view_.taken() - view_.size();
    redrawnTaken_ = view_.taken();
    dirty_ = false;
    drawNewPoints();
}

QRect FieldPlot::drawNewPoints() {
    const std::uint64_t firstKept = view_.taken() - view_.size();
    // Points are numbered in the order they came. With 13000 taken and 5000 held, the first kept
    // is 8000; if 12990 were drawn, i starts at 4990. Points that came and went between two draws
    // are skipped.
    const std::uint64_t from = std::max(drawnTaken_, firstKept);
    batch_.clear();
    // planeToPixels, taken apart once for all the points.
    const QPointF origin = planeToPixels(0, 0);
    const double scale = planeToPixels(1, 0).x() - origin.x();
    std::size_t i = static_cast<std::size_t>(from - firstKept);
    for (const std::span<const FieldPoint> run : view_.runs()) {
        // Steps over runs already drawn: with runs of 3000 and 2000, 4990 becomes 1990 in the
        // second.
        if (i >= run.size()) {
            i -= run.size();
            continue;
        }
        for (const FieldPoint& p : run.subspan(i)) {
            batch_.emplace_back(origin.x() + across(p, plane_) * scale,
                                origin.y() - up(p, plane_) * scale);
        }
        i = 0;
    }
    drawnTaken_ = view_.taken();
    if (batch_.empty()) {
        return {};
    }
    drawDots(points_, batch_, qRgb(0x20, 0x50, 0xC0));
    QPointF low = batch_.front(), high = low;
    for (const QPointF& p : batch_) {
        low = {std::min(low.x(), p.x()), std::min(low.y(), p.y())};
        high = {std::max(high.x(), p.x()), std::max(high.y(), p.y())};
    }
    // Room for the dots' own size, so that a single point also gives an area that is not empty.
    return QRectF(low, high).toAlignedRect().adjusted(-2, -2, 2, 2);
}

std::optional<FieldPlot::CircleShape> FieldPlot::circleShape() const {
    const CalibrationSummary& s = view_.summary();
    if (!s.fit) {
        return std::nullopt;
    }
    const QPointF centre = planeToPixels(s.fit->centre.x, s.fit->centre.y);
    const double r =
        planeToPixels(s.fit->centre.x + s.fit->radius, s.fit->centre.y).x() - centre.x();
    CircleShape shape;
    // Whole pixels, so that a shift too small to see can compare equal and repaint nothing.
    shape.box = QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r).toAlignedRect();
    for (int i = 0; i < SectorCoverage::kSectors; ++i) {
        if (s.coverage.covered(i)) {
            // The 1 is 64 bits wide, since sectors are numbered up to 35 and a 32-bit int is too
            // narrow for that shift.
            shape.covered |= std::uint64_t{1} << i;
        }
    }
    return shape;
}

void FieldPlot::drawCircle(QPainter& painter) const {
    const CalibrationSummary& s = view_.summary();
    if (!s.fit) {
        return;
    }
    const CircleFit& fit = *s.fit;
    const QPointF centre = planeToPixels(fit.centre.x, fit.centre.y);
    const double r = planeToPixels(fit.centre.x + fit.radius, fit.centre.y).x() - centre.x();
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    painter.setRenderHint(QPainter::Antialiasing);
    // Through the arcs the points under them still show.
    painter.setPen(QPen(QColor(0x00, 0x90, 0x30, 0xB0), 2, Qt::SolidLine, Qt::FlatCap));
    // Covered sectors as arcs, in runs; Qt's angles are sixteenths of a
    // degree anticlockwise from 3 o'clock, as the sectors are counted.
    constexpr int kSpan = 360 / SectorCoverage::kSectors;
    for (int s0 = 0; s0 < SectorCoverage::kSectors;) {
        if (!s.coverage.covered(s0)) {
            ++s0;
            continue;
        }
        // Sectors 3 to 5 make one arc from 30 degrees over 30, passed as 480 and 480. A run
        // through 0 degrees is drawn as two arcs that meet there.
        int s1 = s0;
        while (s1 + 1 < SectorCoverage::kSectors && s.coverage.covered(s1 + 1)) {
            ++s1;
        }
        painter.drawArc(box, s0 * kSpan * 16, (s1 - s0 + 1) * kSpan * 16);
        s0 = s1 + 1;
    }
    painter.setPen(QPen(QColor(0xD0, 0x20, 0x20), 2));
    constexpr double kCross = 6;
    painter.drawLine(centre - QPointF(kCross, 0), centre + QPointF(kCross, 0));
    painter.drawLine(centre - QPointF(0, kCross), centre + QPointF(0, kCross));
}

void FieldPlot::paintEvent(QPaintEvent* event) {
    // Covers a paint that comes before the first follow or after a resize.
    if (points_.isNull() || dirty_) {
        redrawPoints();
    }
    QPainter painter(this);
    const QRect area = event->rect();
    // The target is in widget units and the source in image pixels: at a ratio of 2, an area at
    // (10, 20) is read from (20, 40).
    painter.drawImage(area, points_,
                      QRectF(area.topLeft() * points_.devicePixelRatio(),
                             area.size() * points_.devicePixelRatio()));
    if (plane_ == FieldPlane::XY) {
        drawCircle(painter);
    }
}

} // namespace compass
