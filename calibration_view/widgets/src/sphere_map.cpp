/*
 * Shows which regions of a sphere of directions are covered, as two discs, one for each half, with
 * a dot for the newest point's direction. The discs, titles and key are drawn into discs_ and
 * reused; drawnCovered_ holds the coverage they show, and resetting it makes the next paint draw
 * them anew. follow compares the view with what was last drawn and asks for a repaint of the whole
 * widget or just around the dot, which paintEvent puts over the image.
 */
#include "calibration_view/widgets/sphere_map.h"

#include "calibration_view/calibration_view_texts.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace compass {

namespace {

constexpr int kTitle = 22; // the halves' names above the discs
constexpr int kKey = 24;   // the key below them
constexpr int kGap = 14;
const QColor kCovered(0x30, 0xA0, 0x50);
const QColor kEmptyFill(0xE0, 0xE0, 0xE0);
const QColor kLine(0xFF, 0xFF, 0xFF);
constexpr double kPi = std::numbers::pi;

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

SphereMap::SphereMap(const CalibrationView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setObjectName("SphereMap");
    setAccessibleName(toQString(calibration_text::kSphereCoverage).trimmed());
}

// The width holds two discs and three gaps, thus four radii: 442 by 246 gives 100 from the width
// and 98 from the height, and 98 is taken. Longitude turns anticlockwise on both discs, the minus
// undoing the downward pixel y.
QPointF SphereMap::onDisc(bool upper, double z, double longitude) const {
    const double radius =
        std::max(1.0, std::min((width() - 3.0 * kGap) / 4, (height() - kTitle - kKey) / 2.0 - 2));
    const QPointF centre(upper ? kGap + radius : width() - kGap - radius,
                         kTitle + (height() - kTitle - kKey) / 2.0);
    // Lambert's azimuthal projection from the half's pole: the distance
    // from the disc's centre goes as sin(angle from the pole / 2), so that
    // equal areas stay equal; the equator is the disc's edge.
    const double fromPole = std::acos(std::clamp(upper ? z : -z, -1.0, 1.0));
    // The division by sin(45 degrees) puts the equator at the full radius. z = 0.5 is 60 degrees
    // from the pole and lands at 0.707 of it, so half the half-sphere's area fills half the disc.
    const double r = radius * std::sin(fromPole / 2) / std::sin(kPi / 4);
    return centre + QPointF(r * std::cos(longitude), -r * std::sin(longitude));
}

SphereMap::Covered SphereMap::coveredNow() const {
    Covered covered;
    const CalibrationSummary& s = view_.summary();
    for (int r = 0; s.ellipsoid && r < SpherePartition::kRegions; ++r) {
        covered[static_cast<std::size_t>(r)] = s.sphere.covered(r);
    }
    return covered;
}

// The newest point, corrected by the fitted ellipsoid and scaled to length 1, as a place on the
// discs. There is none without an ellipsoid, without points or for a vector of length 0 or NaN,
// which has no direction.
std::optional<QPointF> SphereMap::dotNow() const {
    const CalibrationSummary& s = view_.summary();
    if (!s.ellipsoid || view_.size() == 0) {
        return std::nullopt;
    }
    const FieldPoint u = corrected(*s.ellipsoid, view_.point(view_.size() - 1));
    const double length = std::hypot(u.x, u.y, u.z);
    if (!(length > 0)) {
        return std::nullopt;
    }
    return directionToPixels(u.z / length, std::atan2(u.y, u.x));
}

void SphereMap::follow() {
    const Covered covered = coveredNow();
    const std::optional<QPointF> dot = dotNow();
    const auto near = [](const std::optional<QPointF>& a, const std::optional<QPointF>& b) {
        return a.has_value() == b.has_value() && (!a || (*a - *b).manhattanLength() < 0.5);
    };
    // Also true after a resize, when drawnCovered_ is empty. The full update takes in the dot, so
    // the branch below isn't needed then.
    if (drawnCovered_ != covered) {
        drawnCovered_.reset(); // drawn anew at the paint
        update();
    } else if (!near(dot, drawnDot_)) {
        // The dot's radius of 4.5 and half its pen make 5.25 pixels, which 7 covers; the old place
        // is repainted to erase the dot there.
        constexpr int kDot = 7;
        for (const auto& at : {drawnDot_, dot}) {
            if (at) {
                update(
                    QRectF(*at - QPointF(kDot, kDot), QSizeF(2 * kDot, 2 * kDot)).toAlignedRect());
            }
        }
    }
    drawnDot_ = dot;
}

void SphereMap::resizeEvent(QResizeEvent*) {
    drawnCovered_.reset();
}

void SphereMap::paintEvent(QPaintEvent* event) {
    if (!drawnCovered_ || discs_.size() != size() * devicePixelRatioF()) {
        drawDiscs();
    }
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area, discs_,
                      QRectF(area.topLeft() * discs_.devicePixelRatio(),
                             area.size() * discs_.devicePixelRatio()));
    // Where the module's field points now.
    if (const std::optional<QPointF> at = dotNow()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::black);
        painter.drawEllipse(*at, 4.5, 4.5);
    }
}

void SphereMap::drawDiscs() {
    const qreal ratio = devicePixelRatioF();
    discs_ = QImage(size() * ratio, QImage::Format_RGB32);
    discs_.setDevicePixelRatio(ratio);
    discs_.fill(Qt::white);
    // Taken before the fills, which read it, so that the image and the state follow compares
    // agree.
    drawnCovered_ = coveredNow();
    QPainter painter(&discs_);
    painter.setFont(font());
    painter.setRenderHint(QPainter::Antialiasing);
    const SpherePartition& partition = view_.spherePartition();

    // Each region, cut at the equator where its ring crosses it, as an
    // annular sector of its disc.
    constexpr int kArcSteps = 24; // of a ring's full turn
    // A zone from z = 0.2 to -0.2 is drawn from 0.2 to 0 on the upper disc and from 0 to -0.2 on
    // the lower; one wholly in the other half ends with top <= bottom and is skipped.
    for (const SpherePartition::Zone& zone : partition.zones()) {
        for (const bool upper : {true, false}) {
            const double top = upper ? zone.top : std::min(zone.top, 0.0);
            const double bottom = upper ? std::max(zone.bottom, 0.0) : zone.bottom;
            if (top <= bottom) {
                continue;
            }
            for (int cell = 0; cell < zone.cells; ++cell) {
                const double from = 2 * kPi * cell / zone.cells;
                const double to = 2 * kPi * (cell + 1) / zone.cells;
                // Arcs are made of short straight lines: 5 for a zone of 6 cells, 25 for a single
                // cell, and at least 2.
                const int steps = std::max(2, kArcSteps / zone.cells + 1);
                QPainterPath path;
                for (int i = 0; i <= steps; ++i) {
                    const QPointF p = onDisc(upper, top, from + (to - from) * i / steps);
                    i == 0 ? path.moveTo(p) : path.lineTo(p);
                }
                for (int i = steps; i >= 0; --i) {
                    path.lineTo(onDisc(upper, bottom, from + (to - from) * i / steps));
                }
                path.closeSubpath();
                // Regions are numbered within a zone from first, the same numbers that coveredNow
                // asks for.
                const bool covered = (*drawnCovered_)[static_cast<std::size_t>(zone.first + cell)];
                painter.setPen(QPen(kLine, 1));
                painter.setBrush(covered ? kCovered : kEmptyFill);
                painter.drawPath(path);
            }
        }
    }

    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    const QPointF upperCentre = directionToPixels(1, 0);
    const QPointF lowerCentre = directionToPixels(-1, 0);
    painter.drawText(QRectF(upperCentre.x() - 70, 2, 140, kTitle - 4), Qt::AlignCenter,
                     toQString(calibration_text::kUpperHalf));
    painter.drawText(QRectF(lowerCentre.x() - 70, 2, 140, kTitle - 4), Qt::AlignCenter,
                     toQString(calibration_text::kLowerHalf));
    // The key: a swatch and its name each.
    const std::array<std::pair<QColor, std::string_view>, 3> key{{
        {kCovered, calibration_text::kCovered},
        {kEmptyFill, calibration_text::kEmpty},
        {Qt::black, calibration_text::kNow},
    }};
    const QFontMetricsF metrics(font());
    double x = kGap;
    const double y = height() - kKey + (kKey - 10) / 2.0;
    for (const auto& [colour, name] : key) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        if (colour == Qt::black) {
            painter.drawEllipse(QPointF(x + 5, y + 5), 4, 4);
        } else {
            painter.drawRect(QRectF(x, y, 10, 10));
        }
        painter.setPen(Qt::black);
        const QString text = toQString(name);
        painter.drawText(QRectF(x + 14, y - 4, metrics.horizontalAdvance(text) + 2, 18),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        // 14 pixels for the swatch and its gap, the name, and 14 before the next swatch.
        x += 14 + metrics.horizontalAdvance(text) + 14;
    }
}

} // namespace compass
