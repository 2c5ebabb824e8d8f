/*
 * Builds the main window from the control table and joins it to a console that the caller owns.
 * The constructor makes the widgets, but the clock and the console stay still until start() is
 * called. From then on user actions go through the wired controls to the console, and drawing
 * copies the console's state back into the widgets. Closing the window, quitting the application
 * and destroying the window all lead to the same exit, which runs once.
 */
#include "compass20/window/console20_window.h"

#include "compass20/window/console20_bindings.h"
#include "compass20/window/console20_layout.h"
#include "console_common/widgets/banner_label.h"
#include "console_common/widgets/build_controls.h"
#include "console_common/widgets/controls.h"
#include "console_common/widgets/dial_widget.h"
#include "console_common/widgets/font_faces.h"
#include "console_common/widgets/layout_units.h"
#include "console_common/widgets/system_colours.h"
#include "platform/standard_streams.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

namespace compass::compass20 {

// The console is kept by reference and is used as late as the destructor, so it must outlive the
// window.
Console20Window::Console20Window(Console20& console, QWidget* parent)
    : TableWindow(console, form1Controls(), form1Bindings(),
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                      Qt::MSWindowsFixedSizeDialogHint,
                  QStringLiteral(":/icons/compass20.svg"), "R 轴角度", "P 轴角度", parent),
      console_(console) {
    setWindowTitle(toQString(console_.caption()));
    setFixedSize(unitsToPixels(kForm1Width), unitsToPixels(kForm1Height));
    setFont(designFont(kSongTi, 9));
    build();
    // Must follow build(), which creates the port number box that the views are given.
    addViews(*control<QLineEdit>(Control::PortNumber));
    // However the program is ended (a session that logs out included), the
    // exit runs once.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { runExit(); });
}

// Covers a window destroyed without having been closed; after an earlier exit this call returns at
// once.
Console20Window::~Console20Window() {
    runExit();
}

// The order matters: the dial must exist before buildControls is handed it, and the strip must be
// there before the key order is set, because its view buttons take part in that order.
void Console20Window::build() {
    checkCommandsPlaced(legacyButtons(), form1Controls(), ControlKind::CommandButton);
    makeDial();
    makeBanner();

    buildControls(
        form1Controls(), dial(), controls_, handles_,
        [this](const FormControl& control) { return makeControl(control); },
        [](std::size_t, const FormControl& control) {
            return layoutRect(control.left, control.top, control.width, control.height);
        });

    addStrip();
    orderKeysByScreen(*this, strip().viewButtons());
}

// Makes the widget for one row, while place and size come from the rectangle callback in build().
// Null is returned just for a kind the switch does not name, so a new kind needs a case here.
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
                                     [this] { repaint().drawNow(); });
    case ControlKind::ComboBox: {
        QComboBox* list = makeBaudList(control.text);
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
    // Only a command button that has a handle is looked up. For the others command stays null, and
    // the button keeps the text of its row, such as the one that opens the port.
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
        setActivityLamp(*label);
    }
    return label;
}

// The console starts first so that the first drawing shows its started state; the ticks begin once
// that picture is up.
void Console20Window::start() {
    console_.start();
    repaint().drawNow();
    startTicks();
}

// The title is compared first so that an unchanged caption does not set the window title again on
// every draw.
void Console20Window::drawControls() {
    const QString caption = toQString(console_.caption());
    if (windowTitle() != caption) {
        setWindowTitle(caption);
    }
    controls_.draw();
}

void Console20Window::closeEvent(QCloseEvent* event) {
    runExit();
    event->accept();
}

// Reached from closeEvent, aboutToQuit and the destructor, often more than once in a run. The flag
// is set before any work, so a call that arrives during the exit also returns. Ticks and
// repainting stop before the console exits, so neither works on a console that is shutting down.
void Console20Window::runExit() {
    if (exitDone_) {
        return;
    }
    exitDone_ = true;
    stopTicks();
    repaint().stop();
    // Only the archive part of the result is looked at. A failure is reported but does not keep
    // the window open.
    const IoStatus status = console_.exit().archive;
    if (!status) {
        // The window is going away; this is the last place to say so.
        writeText(StandardStream::Error, "compass20: " + status.error() + "\n");
    }
}

} // namespace compass::compass20
