/*
 * Builds the parts the console windows share and keeps them showing the state of one ConsoleCore.
 * Frames read from the line ask repaint_ for a draw, while clicks and the banner's tick call
 * drawNow(); draw() then carries the core's state to the dial, strip and views. draw() uses dial_,
 * strip_ and the view windows unchecked, so makeDial(), addStrip() and addViews() have to come
 * before the first draw.
 */
#include "console_core/widgets/console_window.h"

#include "calibration_view/calibration_view_texts.h"
#include "console_common/widgets/controls.h"
#include "console_common/widgets/system_colours.h"
#include "device_list/device_list_texts.h"
#include "link/line_settings.h"
#include "traffic_view/traffic_texts.h"
#include "trend_view/trend_texts.h"

#include <QIcon>

namespace compass {

ConsoleWindow::ConsoleWindow(ConsoleCore& console, Qt::WindowFlags flags, const QString& icon,
                             std::string_view tiltX, std::string_view tiltY, QWidget* parent)
    : QWidget(parent, flags), core_(console),
      repaint_([this] { return core_.revision(); }, [this] { draw(); }),
      trendView_(console.protocol(), tiltX, tiltY) {
    // The frames come from the line as they are read; nothing polls for them.
    core_.setAfterRead([this] { repaint_.drawSoon(); });
    setObjectName("Form1");
    setWindowIcon(QIcon(icon));
    setBackground(*this, systemColour(SystemColour::ScrollBar));
}

ConsoleWindow::~ConsoleWindow() {
    // The core is held by reference and its callback captures this window, so it is cleared here;
    // a read after the destruction would otherwise reach a repaint_ that is gone.
    core_.setAfterRead(nullptr);
    core_.removeSink(trendView_);
}

void ConsoleWindow::makeDial() {
    dial_ = new DialWidget(core_.protocol().dial, this);
    addDirectionLetters(this, core_.protocol().dial);
}

void ConsoleWindow::makeBanner() {
    banner_ = new BannerLabel(this);
    banner_->apply(core_.banner());
}

QComboBox* ConsoleWindow::makeBaudList(std::string_view rate) {
    // Qualified because the member of the same name hides the free function.
    return compass::makeBaudList(this, kBaudRates, rate);
}

void ConsoleWindow::addStrip() {
    strip_ = new HealthStripBar(this);
    connect(strip_, &HealthStripBar::baudSearchClicked, this, [this] {
        core_.detectBaud();
        afterClick();
    });
    const int stripHeight = HealthStripBar::heightFor(*this);
    // The strip goes just below the old bottom edge, so height() is read before the window grows.
    // With a font 16 high the strip takes 24: a window 400 high puts it at y 400 and becomes 424
    // high.
    strip_->setGeometry(0, height(), width(), stripHeight);
    setFixedSize(width(), height() + stripHeight);
    // The lambdas look the views up when clicked, so the strip can be built before addViews()
    // makes them.
    strip_->addViewButton(calibration_text::kTitle, [this] { calibrationWindow_->toggle(); });
    strip_->addViewButton(trend_text::kTitle, [this] { trendWindow_->toggle(); });
    strip_->addViewButton(traffic_text::kTitle, [this] { lineViews_->trafficWindow().toggle(); });
    strip_->addViewButton(device_list_text::kTitle,
                          [this] { lineViews_->deviceListWindow().toggle(); });
}

void ConsoleWindow::addViews(QLineEdit& portNumber) {
    calibrationWindow_ = std::make_unique<CalibrationWindow>(core_.calibrationView(), *this);
    core_.setReportPicture([this] { return calibrationWindow_->picture(); });
    core_.addSink(trendView_);
    const std::optional<std::filesystem::path> record = core_.dataRecordPath();
    trendWindow_ = std::make_unique<TrendWindow>(
        trendView_, *this, record ? std::optional(record->parent_path()) : std::nullopt);
    lineViews_ = std::make_unique<LineViews>(core_, *this, portNumber);

    // The health strip's clock and the watch for a lost port ride on the
    // banner's tick: a timer of their own would wake the program 4 more
    // times a second, idle or not.
    bannerTimer_.setInterval(100);
    // Both of the core's ticks come before drawNow(), so the draw sees the state they leave.
    connect(&bannerTimer_, &QTimer::timeout, this, [this] {
        core_.bannerTick();
        banner_->apply(core_.banner());
        core_.clockTick();
        repaint_.drawNow();
        lineViews_->follow();
    });
}

void ConsoleWindow::afterClick() {
    if (core_.exited()) {
        exitedByClick();
        return;
    }
    calibrationWindow_->follow();
    trendWindow_->follow();
    repaint_.drawNow();
}

void ConsoleWindow::draw() {
    dial_->apply(core_.dial());
    drawControls();
    showActivityLamp(*activityLamp_, core_.lamp() == ActivityLamp::Red);
    strip_->apply(core_.health());
    const bool old = core_.health().readoutsStale();
    dial_->setEnabled(!old);
    calibrationWindow_->follow();
    trendWindow_->follow();
    lineViews_->follow();
}

} // namespace compass
