/*
 * Plots field points on one coordinate plane: the view's kept points as dots over labelled axes,
 * with the fitted circle or the ellipsoid's centre on top. plotRange gives one range for the three
 * planes; follow takes a range and either draws the image anew or adds the dots that came since.
 * Axes and dots collect in the image points_, while the fit is painted over it at each paint
 * event, so it can move without erasing dots. The running count drawnTaken_ ties the image to the
 * view: points numbered from it on are still to be drawn.
 */
#include "calibration_view/widgets/field_plot.h"

#include <QFont>
#include <QFontMetricsF>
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

// Pixels around the plotting square: the numbers of the upward axis to its
// left, those across below it, the axis names above and to the right.
constexpr int kLeft = 42;
constexpr int kBelow = 18;
constexpr int kAbove = 16;
constexpr int kRight = 16;
constexpr int kTick = 4; // a tick mark's length
const QColor kGrid(0xEA, 0xEA, 0xEA);
const QColor kFrame(0xA0, 0xA0, 0xA0);
const QColor kZeroAxis(0x30, 0x30, 0x30);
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
    // From 0.01 the first two steps fall under the 0.05 floor, so a need of 0.3 runs through 0.05,
    // 0.1 and 0.2 to 0.5. Twelve decades end at 5e9; a greater need comes back as it is.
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

AxisTicks axisTicks(double low, double high) {
    AxisTicks ticks;
    // Written as a negation so that NaN ends here too; an empty, reversed or infinite span would
    // give log10 no usable value. The caller gets no ticks.
    if (!(high > low) || !std::isfinite(high - low)) {
        return ticks;
    }
    constexpr int kMostIntervals = 5;
    const double rough = (high - low) / kMostIntervals;
    int power = static_cast<int>(std::floor(std::log10(rough)));
    double decade = std::pow(10.0, power);
    double step = 0;
    // Five times the first decade can still be too small: a rough step of 0.06 starts at 0.01,
    // passes 0.05 and takes 0.1. power moves along with decade because the decimals come from it.
    for (;; decade *= 10, ++power) {
        for (const double m : {1.0, 2.0, 5.0}) {
            // A hair over the rough step still counts: the range's own
            // rounding must not push 1.0000001 intervals to the next step.
            if (m * decade >= rough * (1 - 1e-9)) {
                step = m * decade;
                break;
            }
        }
        if (step > 0) {
            break;
        }
    }
    ticks.step = step;
    ticks.decimals = std::max(0, -power);
    const double slack = step * 1e-6;
    // Multiples are counted in whole k and not summed up, so errors don't build up and the zero
    // tick is exactly 0. The slack keeps a tick that rounding puts just outside an end.
    for (auto k = static_cast<long long>(std::ceil((low - slack) / step));
         static_cast<double>(k) * step <= high + slack; ++k) {
        ticks.values.push_back(static_cast<double>(k) * step);
    }
    return ticks;
}

QString tickText(double value, int decimals) {
    const QString text = QString::number(value, 'f', decimals);
    // Whatever rounds to zero is written as zero, without a sign.
    bool zero = true;
    for (const QChar c : text) {
        zero = zero && (c == '0' || c == '.' || c == '-');
    }
    return zero ? QStringLiteral("0") : text;
}

QRectF plotSquare(QSize size) {
    // The smaller remaining side counts: 300 by 280 leaves 242 by 246, so a square of 242. It is
    // at least 1, so that planeToPixels gets no zero or negative scale in a tiny widget.
    const double side = std::max(
        1.0, std::min(size.width() - kLeft - kRight, size.height() - kAbove - kBelow) * 1.0);
    return {double(kLeft), double(kAbove), side, side};
}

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
    // The widest axis sets the half span for all three planes, with a fifth more as a margin: a
    // spread of 0.45 asks for 0.54 and gets 1. An earlier half span of 2 is then kept if it holds
    // the points, and one of 5 is given up.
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
    // Rounding moves a centre by at most an eighth of the half span, less than the sixth that the
    // factor 1.2 leaves free.
    const auto mid = [&](int a) { return std::round((low[a] + high[a]) / 2 / grid) * grid; };
    // The order has to match the numeric values of FieldPlane, which index mids here and in
    // planeToPixels.
    range.mids = {QPointF(mid(0), mid(1)), QPointF(mid(0), mid(2)), QPointF(mid(1), mid(2))};
    if (!fits(range)) {
        range.halfSpan = steppedHalfSpan(range.halfSpan * 1.01);
    }
    return range;
}

// Writes the dots straight into the pixel memory as squares two logical pixels wide. It needs a
// 32-bit format such as the RGB32 that redrawPoints creates, and no painter open on the image.
void drawDots(QImage& image, std::span<const QPointF> points, QRgb colour) {
    const double ratio = image.devicePixelRatio();
    const double half = ratio; // of the pen's width, in the image's pixels
    const int width = image.width();
    const int height = image.height();
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // The first pixel whose centre lies past `edge`, within 0 and `limit`.
    const auto firstPast = [](double edge, int limit) {
        const double t = edge - 0.5;
        // NaN fails the comparison and gives 0 for both edges, hence an empty dot.
        if (!(t >= 0)) {
            return 0;
        }
        // Compared with the limit before the cast, as a double beyond int's range has no defined
        // conversion.
        return t >= limit ? limit : std::min(limit, static_cast<int>(t) + 1);
    };
    for (const QPointF& p : points) {
        const double x = p.x() * ratio;
        const double y = p.y() * ratio;
        // At ratio 1 a dot at x = 10 has the edges 9 and 11 and fills pixels 9 and 10. A dot
        // outside the image gets equal ends in at least one direction and fills nothing.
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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QString::fromLatin1(axisNames(plane)));
    setAccessibleName(objectName());
}

// Maps plane coordinates to widget pixels with one scale for both directions, upwards being a
// smaller pixel y. A half span that isn't positive counts as 0.5, which avoids a division by zero.
// With a side of 242 and that half span, a point 0.25 right of the middle lies 60.5 pixels right
// of the square's centre.
QPointF FieldPlot::planeToPixels(double a, double b) const {
    const QRectF square = plotSquare(size());
    const double half = range_.halfSpan > 0 ? range_.halfSpan : 0.5;
    const double scale = square.width() / (2 * half);
    const QPointF mid = range_.mids[static_cast<int>(plane_)];
    return {square.center().x() + (a - mid.x()) * scale,
            square.center().y() - (b - mid.y()) * scale};
}

void FieldPlot::follow(const PlotRange& range) {
    // taken() is a running count, so a value below what was drawn means the view started over.
    const bool cleared = view_.taken() < drawnTaken_;
    // Once the view drops old points, their dots stay in the image, since drawNewPoints just adds.
    // A full redraw clears them but costs more, so it waits for 85 points since the last one.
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
    {
        const std::optional<CircleShape> circle = circleShape();
        if (circle != drawnCircle_) {
            constexpr int kPen = 8; // the arcs' pen and the centre's cross
            for (const auto& shape : {drawnCircle_, circle}) {
                if (shape) {
                    // The cross reaches 6 pixels out and its pen 1 more, which 8 covers. For an
                    // ellipsoid this margin is nearly the whole rectangle, as circleShape's box
                    // there is just the centre.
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
    // The image is rebuilt at the next follow or paint, so several resizes in between cost one
    // redraw.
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
        // The painter's block ends before drawNewPoints writes to the same image's memory.
        QPainter painter(&points_);
        drawAxes(painter);
    }
    // Set back to the number of the oldest kept point, so that drawNewPoints below takes them all:
    // with 5000 taken and 4000 kept, from 1000 on.
    drawnTaken_ = view_.taken() - view_.size();
    redrawnTaken_ = view_.taken();
    dirty_ = false;
    drawNewPoints();
}

void FieldPlot::drawAxes(QPainter& painter) const {
    const QRectF square = plotSquare(size());
    const double half = range_.halfSpan > 0 ? range_.halfSpan : 0.5;
    const QPointF mid = range_.mids[static_cast<int>(plane_)];
    const AxisTicks acrossTicks = axisTicks(mid.x() - half, mid.x() + half);
    const AxisTicks upTicks = axisTicks(mid.y() - half, mid.y() + half);
    // Lines on whole pixels, one pixel wide, crisp.
    const auto atX = [&](double v) { return std::round(planeToPixels(v, 0).x()) + 0.5; };
    const auto atY = [&](double v) { return std::round(planeToPixels(0, v).y()) + 0.5; };
    const double left = std::round(square.left()) + 0.5;
    const double right = std::round(square.right()) - 0.5;
    const double top = std::round(square.top()) + 0.5;
    const double bottom = std::round(square.bottom()) - 0.5;

    painter.setPen(QPen(kGrid, 0));
    for (const double v : acrossTicks.values) {
        painter.drawLine(QPointF(atX(v), top), QPointF(atX(v), bottom));
    }
    for (const double v : upTicks.values) {
        painter.drawLine(QPointF(left, atY(v)), QPointF(right, atY(v)));
    }
    painter.setPen(QPen(kFrame, 0));
    painter.drawRect(QRectF(QPointF(left, top), QPointF(right, bottom)));

    painter.setFont(font());
    const QFontMetricsF metrics(font());
    painter.setPen(QPen(kFrame, 0));
    for (const double v : acrossTicks.values) {
        painter.drawLine(QPointF(atX(v), bottom), QPointF(atX(v), bottom + kTick));
    }
    for (const double v : upTicks.values) {
        painter.drawLine(QPointF(left - kTick, atY(v)), QPointF(left, atY(v)));
    }
    painter.setPen(Qt::black);
    for (const double v : acrossTicks.values) {
        painter.drawText(QRectF(atX(v) - 30, bottom + kTick, 60, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, tickText(v, acrossTicks.decimals));
    }
    for (const double v : upTicks.values) {
        painter.drawText(
            QRectF(0, atY(v) - metrics.height() / 2, left - kTick - 2, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, tickText(v, upTicks.decimals));
    }

    // The zero axes where zero is in the range, with the ticks along them;
    // the axis names at their far ends, or at the frame's when zero is out.
    const bool zeroAcross =
        !acrossTicks.values.empty() && mid.x() - half <= 0 && 0 <= mid.x() + half;
    const bool zeroUp = !upTicks.values.empty() && mid.y() - half <= 0 && 0 <= mid.y() + half;
    painter.setPen(QPen(kZeroAxis, 0));
    if (zeroAcross) {
        // Zero at the very edge of the range can round to a pixel outside the frame; the clamp
        // brings it back onto the frame's line.
        const double x = std::clamp(atX(0), left, right);
        painter.drawLine(QPointF(x, top), QPointF(x, bottom));
        for (const double v : upTicks.values) {
            painter.drawLine(QPointF(x - 2, atY(v)), QPointF(x + 2, atY(v)));
        }
    }
    if (zeroUp) {
        const double y = std::clamp(atY(0), top, bottom);
        painter.drawLine(QPointF(left, y), QPointF(right, y));
        for (const double v : acrossTicks.values) {
            painter.drawLine(QPointF(atX(v), y - 2), QPointF(atX(v), y + 2));
        }
    }
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    const char* names = axisNames(plane_);
    const double acrossAt = zeroUp ? std::clamp(atY(0), top, bottom) : bottom;
    const double upAt = zeroAcross ? std::clamp(atX(0), left, right) : left;
    painter.drawText(QRectF(right + 2, acrossAt - kAbove / 2.0, kRight, kAbove),
                     Qt::AlignLeft | Qt::AlignVCenter, QString(QChar(names[0])));
    painter.drawText(QRectF(upAt - kRight / 2.0, 0, kRight, kAbove),
                     Qt::AlignHCenter | Qt::AlignBottom, QString(QChar(names[1])));
}

// Adds the points that came since drawnTaken_ to the image and returns the widget area they touch,
// empty if none came. A view that started over must go through redrawPoints first: a drawnTaken_
// above taken() would make this skip all points.
QRect FieldPlot::drawNewPoints() {
    const std::uint64_t firstKept = view_.taken() - view_.size();
    const std::uint64_t from = std::max(drawnTaken_, firstKept);
    batch_.clear();
    // planeToPixels, taken apart once for all the points.
    const QPointF origin = planeToPixels(0, 0);
    const double scale = planeToPixels(1, 0).x() - origin.x();
    // An index into the kept points, used up run by run: with runs of 300 and 200, 350 skips the
    // first and starts the second at 50.
    std::size_t i = static_cast<std::size_t>(from - firstKept);
    for (const std::span<const FieldPoint> run : view_.runs()) {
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
    return QRectF(low, high).toAlignedRect().adjusted(-2, -2, 2, 2);
}

std::optional<QPointF> FieldPlot::ellipsoidCentre() const {
    const CalibrationSummary& s = view_.summary();
    if (!s.ellipsoid) {
        return std::nullopt;
    }
    const FieldPoint c = s.ellipsoid->centre;
    const FieldPoint p{c.x, c.y, c.z};
    return planeToPixels(across(p, plane_), up(p, plane_));
}

// Sums up what drawCircle would paint, so that follow can tell whether it changed. The two must
// branch alike: the ellipsoid first, then the circle on XY alone.
std::optional<FieldPlot::CircleShape> FieldPlot::circleShape() const {
    const CalibrationSummary& s = view_.summary();
    if (const std::optional<QPointF> centre = ellipsoidCentre()) {
        CircleShape shape;
        shape.box = QRectF(centre->x(), centre->y(), 0, 0).toAlignedRect();
        return shape;
    }
    if (!s.fit || plane_ != FieldPlane::XY) {
        return std::nullopt;
    }
    const QPointF centre = planeToPixels(s.fit->centre.x, s.fit->centre.y);
    const double r =
        planeToPixels(s.fit->centre.x + s.fit->radius, s.fit->centre.y).x() - centre.x();
    CircleShape shape;
    shape.box = QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r).toAlignedRect();
    for (int i = 0; i < SectorCoverage::kSectors; ++i) {
        if (s.coverage.covered(i)) {
            // One bit a sector, so kSectors may not exceed 64.
            shape.covered |= std::uint64_t{1} << i;
        }
    }
    return shape;
}

void FieldPlot::drawCross(QPainter& painter, QPointF centre) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xD0, 0x20, 0x20), 2));
    constexpr double kCross = 6;
    painter.drawLine(centre - QPointF(kCross, 0), centre + QPointF(kCross, 0));
    painter.drawLine(centre - QPointF(0, kCross), centre + QPointF(0, kCross));
}

void FieldPlot::drawCircle(QPainter& painter) const {
    const CalibrationSummary& s = view_.summary();
    if (const std::optional<QPointF> centre = ellipsoidCentre()) {
        drawCross(painter, *centre);
        return;
    }
    if (!s.fit || plane_ != FieldPlane::XY) {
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
    // Neighbours are joined into one arc, as separate half-transparent arcs could show their
    // seams. Covered sectors 3, 4 and 5 give one arc that starts at 3 * kSpan degrees and is 3 *
    // kSpan long; a run through sector 0 becomes two arcs that meet at 3 o'clock.
    for (int s0 = 0; s0 < SectorCoverage::kSectors;) {
        if (!s.coverage.covered(s0)) {
            ++s0;
            continue;
        }
        int s1 = s0;
        while (s1 + 1 < SectorCoverage::kSectors && s.coverage.covered(s1 + 1)) {
            ++s1;
        }
        // kSpan is in whole degrees, so the sectors fill the circle exactly if kSectors divides
        // 360.
        painter.drawArc(box, s0 * kSpan * 16, (s1 - s0 + 1) * kSpan * 16);
        s0 = s1 + 1;
    }
    drawCross(painter, centre);
}

void FieldPlot::paintEvent(QPaintEvent* event) {
    if (points_.isNull() || dirty_) {
        redrawPoints();
    }
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area, points_,
                      QRectF(area.topLeft() * points_.devicePixelRatio(),
                             area.size() * points_.devicePixelRatio()));
    drawCircle(painter);
}

} // namespace compass
