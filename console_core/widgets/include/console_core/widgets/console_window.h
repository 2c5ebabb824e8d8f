#pragma once

#include "calibration_view/widgets/calibration_window.h"
#include "console_common/control_binding.h"
#include "console_common/widgets/banner_label.h"
#include "console_common/widgets/bound_controls.h"
#include "console_common/widgets/control_handles.h"
#include "console_common/widgets/dial_widget.h"
#include "console_common/widgets/repaint_throttle.h"
#include "console_core/console_core.h"
#include "console_core/widgets/health_strip_bar.h"
#include "traffic_view/widgets/line_views.h"
#include "trend_view/trend_view.h"
#include "trend_view/widgets/trend_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <span>
#include <string_view>

namespace compass {

// What both console windows are made of around their own controls: the
// dial and the banner, the banner's tick (also the health strip's clock and
// the watch for a lost port), the health strip with its view buttons, the
// calibration, trend and traffic views, the repaint throttle and the draw
// of what the core holds. A window makes its controls from its layout and
// binding tables and draws them in drawControls(); what a click that ended
// the console does is its own (exitedByClick()).
class ConsoleWindow : public QWidget {
public:
    ~ConsoleWindow() override;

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

protected:
    // `icon` is the window's icon resource; `tiltX` and `tiltY` name the
    // tilts as the window's captions name them.
    ConsoleWindow(ConsoleCore& console, Qt::WindowFlags flags, const QString& icon,
                  std::string_view tiltX, std::string_view tiltY, QWidget* parent);

    // The dial with its direction letters, and the banner.
    void makeDial();
    void makeBanner();
    // The list of the line's rates, showing `rate`.
    QComboBox* makeBaudList(std::string_view rate);
    // The health strip under everything designed, the window grown by it,
    // with a button for each view.
    void addStrip();
    // The views, once the controls are made: the traffic view follows the
    // port number in `portNumber`; and the banner's tick.
    void addViews(QLineEdit& portNumber);

    // After a click: the window's end when the console has exited, or a repaint.
    void afterClick();
    void startTicks() { bannerTimer_.start(); }
    void stopTicks() { bannerTimer_.stop(); }

    DialWidget& dial() { return *dial_; }
    BannerLabel& banner() { return *banner_; }
    HealthStripBar& strip() { return *strip_; }
    RepaintThrottle& repaint() { return repaint_; }
    void setActivityLamp(QLabel& lamp) { activityLamp_ = &lamp; }

private:
    // The window's own controls, drawn from what its console holds.
    virtual void drawControls() = 0;
    // A click ended the console.
    virtual void exitedByClick() = 0;
    // Draws the console's state; through repaint_, only when it has changed.
    void draw();

    ConsoleCore& core_;
    QTimer bannerTimer_;
    RepaintThrottle repaint_;
    // F2 opens and closes it; a calibration start opens it.
    std::unique_ptr<CalibrationWindow> calibrationWindow_;
    // "曲线视图": F3 and its strip button open and close it.
    TrendView trendView_;
    std::unique_ptr<TrendWindow> trendWindow_;
    std::unique_ptr<LineViews> lineViews_;

    DialWidget* dial_ = nullptr;
    HealthStripBar* strip_ = nullptr;
    BannerLabel* banner_ = nullptr;
    QLabel* activityLamp_ = nullptr;
};

// A console window whose controls are the rows of a layout table (`Row`),
// each joined to its binding of the console's state and, by its handle
// (`Handle`), to code outside the window.
template <typename Console, typename Handle, typename Row>
class TableWindow : public ConsoleWindow {
public:
    // A control that code outside the window reaches, by its handle.
    template <typename Widget = QWidget> Widget* control(Handle handle) const {
        return handles_.template get<Widget>(handle);
    }
    // The control of a row of the layout table; null for a row of no table.
    template <typename Widget = QWidget> Widget* control(const Row& row) const {
        return qobject_cast<Widget*>(handles_.row(rows_, row));
    }

protected:
    TableWindow(Console& console, std::span<const Row> rows,
                std::span<const ControlBinding<Console, Handle>> bindings, Qt::WindowFlags flags,
                const QString& icon, std::string_view tiltX, std::string_view tiltY,
                QWidget* parent)
        : ConsoleWindow(console, flags, icon, tiltX, tiltY, parent), controls_(bindings, console),
          rows_(rows) {}

    BoundControls<Console, Handle> controls_;
    ControlHandles<Handle> handles_;

private:
    std::span<const Row> rows_;
};

} // namespace compass
