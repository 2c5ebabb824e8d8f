#pragma once

#include "calibration_view/calibration_view.h"

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <bitset>
#include <optional>

namespace compass {

// The sphere's regions as two discs, the half towards +Z and the half
// towards -Z, both seen from +Z (X to the right, Y up, as on the X-Y plot)
// in an equal-area projection, so that an empty region shows as large as
// it is: covered regions green, empty ones grey, the latest point's
// direction as a black dot, so that the technician sees which way to tilt
// the module next.
class SphereMap : public QWidget {
public:
    explicit SphereMap(const CalibrationView& view, QWidget* parent = nullptr);

    // Where a direction with height z (of a unit vector) and longitude (from
    // +X anticlockwise) is drawn, in the widget's pixels, on the disc of its half.
    QPointF directionToPixels(double z, double longitude) const {
        return onDisc(z >= 0, z, longitude);
    }

    // Repaints when the covered regions or the latest direction changed.
    void follow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The same on the disc of the upper or the lower half, the equator
    // being on both.
    QPointF onDisc(bool upper, double z, double longitude) const;
    using Covered = std::bitset<SpherePartition::kRegions>;
    Covered coveredNow() const;
    std::optional<QPointF> dotNow() const;
    // The discs and their names and key, kept: drawn anew only when the
    // covered regions change.
    void drawDiscs();

    const CalibrationView& view_;
    QImage discs_;
    std::optional<Covered> drawnCovered_;
    std::optional<QPointF> drawnDot_;
};

} // namespace compass
