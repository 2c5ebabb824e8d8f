#pragma once

#include "calibration_view/widgets/calibration_window.h"
#include "compass20/console20.h"
#include "compass20/window/console20_layout.h"
#include "console_common/widgets/banner_label.h"
#include "console_common/widgets/bound_controls.h"
#include "console_common/widgets/control_handles.h"
#include "console_common/widgets/dial_widget.h"
#include "console_common/widgets/repaint_throttle.h"
#include "console_core/widgets/health_strip_bar.h"
#include "traffic_view/widgets/line_views.h"
#include "trend_view/trend_view.h"
#include "trend_view/widgets/trend_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace compass::compass20 {

// The compass20 window: Qt's widgets in their design places, drawing the
// state of a Console20 and handing it every tick, click and text change
// through its binding table. However it closes, the console's exit runs once.
class Console20Window : public QWidget {
    Q_OBJECT
public:
    explicit Console20Window(Console20& console, QWidget* parent = nullptr);
    ~Console20Window() override;

    // The start-up steps, before the window is first shown; then the banner's timer runs.
    void start();

    // Where the views ask for the files they save.
    void setFileDialogs(FileDialogs& dialogs) {
        lineViews_->setFileDialogs(&dialogs);
        trendWindow_->setFileDialogs(dialogs);
    }
    // The traffic view (F4) and the device list.
    LineViews& lineViews() { return *lineViews_; }
    // "曲线视图"'s state and window.
    const TrendView& trendView() const { return trendView_; }
    TrendWindow& trendWindow() { return *trendWindow_; }

    // A control that code outside the window reaches, by its handle.
    template <typename Widget = QWidget> Widget* control(Control handle) const {
        return handles_.template get<Widget>(handle);
    }
    // The control of a row of form1Controls(); null for a row of no table.
    template <typename Widget = QWidget> Widget* control(const FormControl& row) const {
        return qobject_cast<Widget*>(handles_.row(form1Controls(), row));
    }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    QWidget* makeControl(const FormControl& control);
    QPushButton* makeButton(const FormControl& control);
    QLabel* makeValueLabel(const FormControl& control);
    // After a click: the exit, or a repaint.
    void afterClick();
    void runExit();
    // Draws the console's state; through repaint_, only when it has changed.
    void draw();

    Console20& console_;
    BoundControls<Console20, Control> controls_;
    ControlHandles<Control> handles_;
    QTimer bannerTimer_; // also the health strip's clock and the watch for a lost port
    RepaintThrottle repaint_;
    // F2 opens and closes it; a calibration start opens it.
    std::unique_ptr<CalibrationWindow> calibrationWindow_;
    // "曲线视图": F3 and its strip button open and close it.
    TrendView trendView_;
    std::unique_ptr<TrendWindow> trendWindow_;
    std::unique_ptr<LineViews> lineViews_;
    bool exitDone_ = false;

    DialWidget* dial_ = nullptr;
    HealthStripBar* strip_ = nullptr;
    BannerLabel* banner_ = nullptr;
    QLabel* activityLamp_ = nullptr;
};

} // namespace compass::compass20
