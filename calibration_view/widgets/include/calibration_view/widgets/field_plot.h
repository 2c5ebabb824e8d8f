#pragma once

#include "calibration_view/calibration_view.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace compass {

// Which two field axes a plot shows, across and up.
enum class FieldPlane { XY, XZ, YZ };

// What the three plots share: one scale, so that a unit is as long across
// and up and in every plot, and each plot's centre.
struct PlotRange {
    double halfSpan = 0;           // field units from a plot's centre to its edge; 0: none yet
    std::array<QPointF, 3> mids{}; // the centre of each plane, by FieldPlane
    friend bool operator==(const PlotRange&, const PlotRange&) = default;
};

// The range that holds every point with a margin. It steps, so that it
// changes seldom while the points spread: `previous` is kept while the points
// still fit it.
PlotRange plotRange(const CalibrationView& view, const PlotRange& previous);

// The ticks of an axis over [low, high]: a round step (1, 2 or 5 times a
// power of ten) that gives at most five intervals, the values on it within
// the range, and the decimals their numbers need.
struct AxisTicks {
    double step = 0;
    int decimals = 0;
    std::vector<double> values;
};
AxisTicks axisTicks(double low, double high);

// A tick's number: `decimals` places, and "0" rather than "-0.00".
QString tickText(double value, int decimals);

// The plotting square of a plot of `size`: room left of it for the numbers
// of the upward axis, below it for those across, and above and to the right
// for the axis names.
QRectF plotSquare(QSize size);

// The points as a pen 2 pixels wide with square caps draws them, each a
// square 2 pixels on a side, written straight into an RGB32 image: a painter
// strokes every point as a path, at a hundred times the cost. The squares
// cover the pixels whose centres lie inside them; the painter sometimes adds a
// column or a row to one.
void drawDots(QImage& image, std::span<const QPointF> points, QRgb colour);

// One plane of the field points, the last drawn over a kept image of those
// before them, so that a draw paints only the points that came since; the
// image (with the grid, the zero axes where zero is in the range, the
// ticks, their numbers and the axis names) is drawn anew when the range
// changes, and once a second while points are being dropped. The X-Y plot adds the fitted circle,
// its covered sectors as arcs and the empty ones as gaps, and its centre;
// all round, every plot marks the fitted ellipsoid's centre instead.
class FieldPlot : public QWidget {
public:
    FieldPlot(const CalibrationView& view, FieldPlane plane, QWidget* parent = nullptr);

    // Takes what changed in the view since the last call and repaints.
    void follow(const PlotRange& range);

    // Where a point of the plane is drawn, in the widget's pixels.
    QPointF planeToPixels(double across, double up) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redrawPoints();
    void drawAxes(QPainter& painter) const;
    // The points that came since the last draw, into the kept image; the
    // area they cover.
    QRect drawNewPoints();
    // The circle as drawn: where it is and which sectors it covers.
    struct CircleShape {
        QRect box;
        std::uint64_t covered = 0;
        friend bool operator==(const CircleShape&, const CircleShape&) = default;
    };
    std::optional<CircleShape> circleShape() const;
    // The fitted circle on X-Y; all round, the ellipsoid's centre on every plane.
    void drawCircle(QPainter& painter) const;
    void drawCross(QPainter& painter, QPointF centre) const;
    std::optional<QPointF> ellipsoidCentre() const;

    const CalibrationView& view_;
    FieldPlane plane_;
    PlotRange range_;
    QImage points_;
    std::uint64_t drawnTaken_ = 0;
    std::uint64_t redrawnTaken_ = 0;
    bool dirty_ = true;
    std::optional<CircleShape> drawnCircle_;
    std::vector<QPointF> batch_;
};

} // namespace compass
