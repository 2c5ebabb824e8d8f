#include "compass20/window/console20_window.h"

#include "calibration_view/calibration_view_texts.h"
#include "compass20/window/console20_bindings.h"
#include "compass20/window/console20_layout.h"
#include "console_common/widgets/banner_label.h"
#include "console_common/widgets/build_controls.h"
#include "console_common/widgets/controls.h"
#include "console_common/widgets/dial_widget.h"
#include "console_common/widgets/font_faces.h"
#include "console_common/widgets/layout_units.h"
#include "console_common/widgets/system_colours.h"
#include "device_list/device_list_texts.h"
#include "link/line_settings.h"
#include "traffic_view/traffic_texts.h"
#include "trend_view/trend_texts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <utility>

namespace compass::compass20 {

Console20Window::Console20Window(Console20& console, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      console_(console), controls_(form1Bindings(), console),
      repaint_([this] { return console_.revision(); }, [this] { draw(); }),
      // The tilts named as the window's captions name them.
      trendView_(console.protocol(), "R 轴角度", "P 轴角度") {
    // The frames come from the line as they are read; nothing polls for them.
    console_.setAfterRead([this] { repaint_.drawSoon(); });
    setObjectName("Form1");
    setWindowIcon(QIcon(QStringLiteral(":/icons/compass20.svg")));
    setWindowTitle(toQString(console_.caption()));
    setFixedSize(unitsToPixels(kForm1Width), unitsToPixels(kForm1Height));
    setBackground(*this, systemColour(SystemColour::ScrollBar));
    setFont(designFont(kSongTi, 9));
    build();
    calibrationWindow_ = std::make_unique<CalibrationWindow>(console_.calibrationView(), *this);
    console_.setReportPicture([this] { return calibrationWindow_->picture(); });
    console_.addSink(trendView_);
    const std::optional<std::filesystem::path> record = console_.dataRecordPath();
    trendWindow_ = std::make_unique<TrendWindow>(
        trendView_, *this, record ? std::optional(record->parent_path()) : std::nullopt);
    lineViews_ =
        std::make_unique<LineViews>(console_, *this, *control<QLineEdit>(Control::PortNumber));

    // The health strip's clock and the watch for a lost port ride on the
    // banner's tick: a timer of their own would wake the program 4 more
    // times a second, idle or not.
    bannerTimer_.setInterval(100);
    connect(&bannerTimer_, &QTimer::timeout, this, [this] {
        console_.bannerTick();
        banner_->apply(console_.banner());
        console_.clockTick();
        repaint_.drawNow();
        lineViews_->follow();
    });
    // However the program is ended (a session that logs out included), the
    // exit runs once.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { runExit(); });
}

Console20Window::~Console20Window() {
    runExit();
    console_.setAfterRead(nullptr);
    console_.removeSink(trendView_);
}

void Console20Window::build() {
    checkCommandsPlaced(legacyButtons(), form1Controls(), ControlKind::CommandButton);
    dial_ = new DialWidget(console_.protocol().dial, this);
    addDirectionLetters(this, console_.protocol().dial);
    banner_ = new BannerLabel(this);
    banner_->apply(console_.banner());

    buildControls(
        form1Controls(), *dial_, controls_, handles_,
        [this](const FormControl& control) { return makeControl(control); },
        [](std::size_t, const FormControl& control) {
            return layoutRect(control.left, control.top, control.width, control.height);
        });

    // The health strip goes under everything designed; the window grows by it.
    strip_ = new HealthStripBar(this);
    connect(strip_, &HealthStripBar::baudSearchClicked, this, [this] {
        console_.detectBaud();
        afterClick();
    });
    const int stripHeight = HealthStripBar::heightFor(*this);
    strip_->setGeometry(0, height(), width(), stripHeight);
    setFixedSize(width(), height() + stripHeight);
    strip_->addViewButton(calibration_text::kTitle, [this] { calibrationWindow_->toggle(); });
    strip_->addViewButton(trend_text::kTitle, [this] { trendWindow_->toggle(); });
    strip_->addViewButton(traffic_text::kTitle, [this] { lineViews_->trafficWindow().toggle(); });
    strip_->addViewButton(device_list_text::kTitle,
                          [this] { lineViews_->deviceListWindow().toggle(); });
    orderKeysByScreen(*this, strip_->viewButtons());
}

QWidget* Console20Window::makeControl(const FormControl& control) {
    switch (control.kind) {
    case ControlKind::CommandButton:
    case ControlKind::Button:
        return makeButton(control);
    case ControlKind::CaptionLabel:
    case ControlKind::PortCaption: {
        auto* label = new QLabel(toQString(control.text), this);
        label->setFont(control.kind == ControlKind::CaptionLabel ? designFont(kSongTi, 14.25)
                                                                 : designFont(kKaiTi, 12, true));
        return label;
    }
    case ControlKind::ValueLabel:
    case ControlKind::HeadingLabel:
    case ControlKind::EchoLabel:
    case ControlKind::StatusLabel:
    case ControlKind::ActivityLamp:
        return makeValueLabel(control);
    case ControlKind::TextBox:
        return controls_.makeTextBox(this, control.handle, control.text,
                                     [this] { repaint_.drawNow(); });
    case ControlKind::ComboBox: {
        QComboBox* list = makeBaudList(this, kBaudRates, control.text);
        controls_.wireList(*list, control.handle);
        return list;
    }
    }
    return nullptr;
}

// A command button takes its caption, tooltip and enabled state from the
// command table.
QPushButton* Console20Window::makeButton(const FormControl& control) {
    auto* button = new QPushButton(toQString(control.text), this);
    if (control.face) {
        setButtonFace(*button, designColour(*control.face));
    }
    if (control.largerFont) {
        button->setFont(designFont(kSongTi, 10.5));
    }
    const LegacyButton* command = control.kind == ControlKind::CommandButton && control.handle
                                      ? findLegacyButton(*control.handle)
                                      : nullptr;
    if (command) {
        button->setText(toQString(command->caption));
        button->setToolTip(toQString(command->tooltip));
        button->setEnabled(command->enabled);
    }
    controls_.wireButton(*button, command, control.handle, [this] { afterClick(); });
    return button;
}

// A label the console writes into.
QLabel* Console20Window::makeValueLabel(const FormControl& control) {
    auto* label = new QLabel(this);
    if (control.kind == ControlKind::ValueLabel) {
        // The Song stand-in has no bold; a bold request gets its
        // digits drawn heavier or in another face than the captions
        // beside them, so the values keep the captions' weight.
        label->setFont(designFont(kSongTi, 14.25));
    } else if (control.kind == ControlKind::HeadingLabel) {
        label->setFont(designFont(kSongTi, 12));
    }
    // Labels the design gives no background keep the label's own face.
    if (control.kind != ControlKind::StatusLabel) {
        setBackground(*label, systemColour(SystemColour::ButtonFace));
    }
    if (control.kind == ControlKind::ActivityLamp) {
        activityLamp_ = label;
    }
    return label;
}

void Console20Window::afterClick() {
    if (console_.exited()) {
        close();
        return;
    }
    calibrationWindow_->follow();
    trendWindow_->follow();
    repaint_.drawNow();
}

void Console20Window::start() {
    console_.start();
    repaint_.drawNow();
    bannerTimer_.start();
}

void Console20Window::draw() {
    const QString caption = toQString(console_.caption());
    if (windowTitle() != caption) {
        setWindowTitle(caption);
    }
    dial_->apply(console_.dial());
    controls_.draw();
    showActivityLamp(*activityLamp_, console_.lamp() == ActivityLamp::Red);
    strip_->apply(console_.health());
    const bool old = console_.health().readoutsStale();
    dial_->setEnabled(!old);
    calibrationWindow_->follow();
    trendWindow_->follow();
    lineViews_->follow();
}

void Console20Window::closeEvent(QCloseEvent* event) {
    runExit();
    event->accept();
}

void Console20Window::runExit() {
    if (exitDone_) {
        return;
    }
    exitDone_ = true;
    bannerTimer_.stop();
    repaint_.stop();
    const IoStatus status = console_.exit().archive;
    if (!status) {
        // The window is going away; this is the last place to say so.
        std::fprintf(stderr, "compass20: %s\n", status.error().c_str());
    }
}

} // namespace compass::compass20
