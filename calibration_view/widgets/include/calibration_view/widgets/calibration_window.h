#pragma once

#include "calibration_view/calibration_view.h"
#include "calibration_view/widgets/field_plot.h"
#include "calibration_view/widgets/sphere_map.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>
#include <string>

namespace compass {

// "标定视图": the calibration view's own window, beside the main window and
// never over it. It follows the view's state: shown while the state is
// open (a calibration start opens it), closed by its close box or by F2 in
// either window, which only closes it; drawn when the state says so. While
// the points are fitted all round, the sphere's picture stands beside the
// three plots.
class CalibrationWindow : public QWidget {
public:
    CalibrationWindow(CalibrationView& view, QWidget& mainWindow);

    // Shows or hides the window as the state says and draws what came, now
    // or when the draw interval is over.
    void follow();
    // Opens it when closed, closes it when open: F2 and its strip button.
    void toggle();
    // The window as it shows the view's points now, drawn first, as PNG
    // bytes: for the calibration report. Empty when it cannot be encoded.
    std::optional<std::string> picture();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void draw();

    CalibrationView& view_;
    QWidget& main_;
    std::array<FieldPlot*, 3> plots_{};
    std::array<QLabel*, 5> texts_{};
    SphereMap* sphere_ = nullptr;
    PlotRange range_;
    QTimer waiting_;
};

} // namespace compass
