#pragma once

#include "calibration_view/widgets/calibration_window.h"
#include "compass25/console25.h"
#include "compass25/window/console25_layout.h"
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

namespace compass::compass25 {

class PortLampWidget;

// The compass25 window: draws the console's state and forwards every tick,
// click and text change to it through its binding table. Closing it by its
// close box ends the program without the exit sequence; "结  束" runs the
// sequence first.
class Console25Window : public QWidget {
    Q_OBJECT
public:
    // `factoryControls` (factory mode) shows every control that the window
    // otherwise keeps hidden, but the soft-iron figures; "禁止工厂标定" still
    // waits for "允许禁止".
    explicit Console25Window(Console25& console, bool factoryControls = false,
                             QWidget* parent = nullptr);
    ~Console25Window() override;

    // Runs the start-up steps and starts both timers.
    void start();

    // Where the views ask for the files they save.
    void setFileDialogs(FileDialogs& dialogs) {
        lineViews_->setFileDialogs(&dialogs);
        trendWindow_->setFileDialogs(dialogs);
    }
    // The traffic view (F4) and the device list.
    LineViews& lineViews() { return *lineViews_; }

    // A control that code outside the window reaches, by its handle.
    template <typename Widget = QWidget> Widget* control(Control handle) const {
        return handles_.template get<Widget>(handle);
    }
    // The control of a row of form1Controls(); null for a row of no table.
    template <typename Widget = QWidget> Widget* control(const FormControl& row) const {
        return qobject_cast<Widget*>(handles_.row(form1Controls(), row));
    }

    // "曲线视图"'s state and window.
    const TrendView& trendView() const { return trendView_; }
    TrendWindow& trendWindow() { return *trendWindow_; }

signals:
    // After the exit sequence of "结  束": the program is to end now.
    void exitFinished(const compass::ExitReport& report);

private:
    void build(bool factoryControls);
    // A control as its kind makes it; a command button may change `visible`.
    QWidget* makeControl(const FormControl& control, bool factoryControls, bool& visible);
    QPushButton* makeButton(const FormControl& control, bool factoryControls, bool& visible);
    QLabel* makeLabel(const FormControl& control);
    // After a click: the exit, or a repaint.
    void afterClick();
    // Draws the console's state; through repaint_, only when it has changed.
    void draw();

    Console25& console_;
    BoundControls<Console25, Control> controls_;
    ControlHandles<Control> handles_;
    QTimer bannerTimer_; // also the health strip's clock and the watch for a lost port
    RepaintThrottle repaint_;
    // F2 opens and closes it; a calibration start opens it.
    std::unique_ptr<CalibrationWindow> calibrationWindow_;
    // "曲线视图": F3 and its strip button open and close it.
    TrendView trendView_;
    std::unique_ptr<TrendWindow> trendWindow_;
    std::unique_ptr<LineViews> lineViews_;

    DialWidget* dial_ = nullptr;
    HealthStripBar* strip_ = nullptr;
    QLabel* captureProgress_ = nullptr; // factory mode only
    int captureProgressHeight_ = 0;
    BannerLabel* banner_ = nullptr;
    PortLampWidget* portLamp_ = nullptr;
    QLabel* activityLamp_ = nullptr;
};

} // namespace compass::compass25
