/*
 * Builds the compass window from the control table and keeps its widgets in step with the console
 * object. The constructor hands the tables to the TableWindow base, then build() makes the dial,
 * the controls, the strip and the banner in that order, because later steps use or cover what
 * earlier ones made. After that start() sets the console and the ticks going. Clicks and typing
 * reach the console through the bindings, and drawControls() brings its state back to the screen.
 * The factoryControls flag chooses the layout and which controls are visible.
 */
#include "compass25/window/console25_window.h"

#include "compass25/command_buttons.h"
#include "compass25/window/console25_bindings.h"
#include "compass25/window/console25_layout.h"
#include "console_common/widgets/banner_label.h"
#include "console_common/widgets/bound_controls.h"
#include "console_common/widgets/build_controls.h"
#include "console_common/widgets/controls.h"
#include "console_common/widgets/dial_widget.h"
#include "console_common/widgets/font_faces.h"
#include "console_common/widgets/layout_units.h"
#include "console_common/widgets/system_colours.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <optional>

namespace compass::compass25 {

// The port lamp Shape3: a filled circle.
class PortLampWidget : public QWidget {
public:
    // lamp_ is still empty here, so this first setLamp() gets past the equality test and sets both
    // the colour and the spoken description.
    explicit PortLampWidget(QWidget* parent) : QWidget(parent) {
        setAccessibleName("Shape3");
        setLamp(PortLamp::Black);
    }

    // Called on every draw of the window, so an unchanged lamp returns at once and causes no
    // repaint. The description changes together with the colour, which lets assistive tools tell
    // the state without seeing it.
    void setLamp(PortLamp lamp) {
        if (lamp_ == lamp) {
            return;
        }
        lamp_ = lamp;
        switch (lamp) {
        case PortLamp::Black:
            colour_ = designColour(0x00000000);
            setAccessibleDescription("black");
            break;
        case PortLamp::Red:
            colour_ = designColour(0x000000FF);
            setAccessibleDescription("red");
            break;
        case PortLamp::Off:
            colour_ = designColour(0x80000007);
            setAccessibleDescription("off");
            break;
        }
        // Only asks for a repaint. Qt calls paintEvent() later, which reads the colour stored
        // above.
        update();
    }
    QColor colour() const { return colour_; }

protected:
    // Draws the largest centred circle that fits, one pixel smaller than the shorter side so that
    // the smoothed edge isn't cut off. In a 20 by 20 widget the diameter is 19 and the circle
    // starts at 0.5.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        const double d = std::min(width(), height()) - 1.0;
        painter.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
    }

private:
    // Empty only until the constructor sets the first state. An empty value equals no lamp state,
    // so that first call can't be skipped as unchanged.
    std::optional<PortLamp> lamp_;
    QColor colour_;
};

Console25Window::Console25Window(Console25& console, bool factoryControls, QWidget* parent)
    // Fixed single border, no maximize button, no title text.
    : TableWindow(console, form1Controls(), form1Bindings(),
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                      Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint,
                  QStringLiteral(":/icons/compass25.svg"), "X 轴角度", "Y 轴角度", parent),
      console_(console) {
    // Must come before addViews(), which is given the port number box that build() makes. The
    // pointer is dereferenced without a test, so that row has to remain a text box.
    build(factoryControls);
    addViews(*control<QLineEdit>(Control::PortNumber));
}

Console25Window::~Console25Window() = default;

void Console25Window::build(bool factoryControls) {
    checkCommandsPlaced(commandButtons(), form1Controls(), ControlKind::CommandButton);
    makeDial();

    // One layout serves the window's size, the progress line and all the control places, so they
    // can't disagree about the mode.
    const Form1Layout layout = form1Layout(factoryControls);
    setFixedSize(unitsToPixels(layout.width), unitsToPixels(layout.height));
    // Factory mode's progress line is no row of the design.
    if (layout.captureProgress) {
        const FormPlace& p = *layout.captureProgress;
        auto* progress = new QLabel(this);
        progress->setObjectName(toQString(kCaptureProgressName));
        progress->setAccessibleName(toQString(kCaptureProgressSpoken));
        progress->setGeometry(layoutRect(p.left, p.top, p.width, p.height));
        // A long reason wraps into the free row under it.
        progress->setWordWrap(true);
        captureProgress_ = progress;
        // The height as laid out, before any text has wrapped. drawControls() hands it to
        // keepWhole() on each draw.
        captureProgressHeight_ = progress->height();
        controls_.add(Control::CaptureProgress, progress);
        handles_.addBeside(Control::CaptureProgress, progress);
    } else {
        // The binding table has an entry for the progress line in both modes, so the controls must
        // be told that no widget for it will come.
        controls_.leaveOut(Control::CaptureProgress);
    }
    // The first callback makes and shows a control, the second gives its rectangle. The second
    // needs the row's index because the places are stored in row order.
    buildControls(
        form1Controls(), dial(), controls_, handles_,
        [&](const FormControl& c) {
            // A starting value only: it is passed on by reference, and makeButton() replaces it
            // for buttons found in the command table. It must therefore be applied after
            // makeControl() has returned.
            bool visible = c.visible || (factoryControls && isFactoryControl(c));
            QWidget* widget = makeControl(c, factoryControls, visible);
            widget->setEnabled(c.enabled);
            widget->setVisible(visible);
            return widget;
        },
        [&](std::size_t i, const FormControl&) {
            const FormPlace& p = layout.places[i];
            return layoutRect(p.left, p.top, p.width, p.height);
        });

    addStrip();
    // The banner creeps over everything along the top edge.
    makeBanner();
    // Raised after the other widgets have been made, since Qt puts a newly made sibling on top of
    // the earlier ones.
    banner().raise();
    orderKeysByScreen(*this, strip().viewButtons());
}

// Each widget is made with the window as its parent, so Qt deletes it along with the window. The
// caller uses the result without a null test, so a new control kind needs its own case here.
QWidget* Console25Window::makeControl(const FormControl& c, bool factoryControls, bool& visible) {
    switch (c.kind) {
    case ControlKind::CommandButton:
    case ControlKind::Button:
        return makeButton(c, factoryControls, visible);
    case ControlKind::CaptionLabel:
    case ControlKind::ValueLabel:
    case ControlKind::StatusLabel:
    case ControlKind::BorderedLabel:
    case ControlKind::ActivityLamp:
        return makeLabel(c);
    case ControlKind::TextBox: {
        QLineEdit* box =
            controls_.makeTextBox(this, c.handle, c.text, [this] { repaint().drawNow(); });
        box->setAccessibleName(toQString(c.name));
        return box;
    }
    case ControlKind::ComboBox: {
        QComboBox* list = makeBaudList(c.text);
        // Keeps Qt from adding a typed rate to the list when Enter is pressed.
        list->setInsertPolicy(QComboBox::NoInsert);
        list->setAccessibleName(toQString(c.name));
        controls_.wireList(*list, c.handle);
        return list;
    }
    case ControlKind::PortLamp:
        // Kept in a member because drawControls() sets the lamp directly and without a null test.
        // The control table must therefore contain a port lamp row.
        portLamp_ = new PortLampWidget(this);
        return portLamp_;
    }
    return nullptr;
}

// A command button takes its caption, tooltip and visibility from the
// command table.
QPushButton* Console25Window::makeButton(const FormControl& c, bool factoryControls,
                                         bool& visible) {
    std::string_view caption = c.text;
    std::string_view tooltip = c.tooltip;
    // Null for a plain button, even one with a handle, so such a button keeps its row's caption,
    // tooltip and visibility.
    const CommandButton* command =
        c.kind == ControlKind::CommandButton && c.handle ? findCommandButton(*c.handle) : nullptr;
    if (command) {
        caption = command->caption;
        tooltip = command->tooltip;
        // Replaces the row's flag instead of combining with it. A command marked as not visible
        // still shows in factory mode.
        visible = command->visible || factoryControls;
    }
    // The factory controls were never seen by the design's users: each says
    // what it is also when the pointer rests on it.
    if (isFactoryControl(c) && tooltip.empty()) {
        // A tooltip that is already set wins: Command6 keeps its own, while Command10 has none and
        // gets its caption.
        tooltip = caption;
    }
    auto* button = new QPushButton(toQString(caption), this);
    if (c.face) {
        setButtonFace(*button, designColour(*c.face));
    }
    // The button can be reached with Tab, but a click doesn't give it the focus, so a text box
    // being edited keeps it.
    button->setFocusPolicy(Qt::TabFocus);
    controls_.wireButton(*button, command, c.handle, [this] { afterClick(); });
    if (!tooltip.empty()) {
        button->setToolTip(toQString(tooltip));
    }
    return button;
}

// Serves five kinds that differ only in font, background and frame. The activity lamp is also a
// label: an empty one with a red background, handed to the base class through setActivityLamp().
QLabel* Console25Window::makeLabel(const FormControl& c) {
    auto* label = new QLabel(toQString(c.text), this);
    if (c.kind == ControlKind::CaptionLabel || c.kind == ControlKind::ValueLabel) {
        label->setFont(designFont(kSongTi, 14.25));
    }
    if (c.kind == ControlKind::ValueLabel) {
        setBackground(*label, systemColour(SystemColour::HighlightText));
    }
    if (c.kind == ControlKind::BorderedLabel) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    if (c.kind == ControlKind::ActivityLamp) {
        setActivityLamp(*label);
        setBackground(*label, designColour(0x000000FF));
    }
    if (!c.tooltip.empty()) {
        label->setToolTip(toQString(c.tooltip));
    }
    return label;
}

// Stops the ticks before telling the listeners, so none arrives while they handle the exit. The
// exit report is dereferenced unchecked, so the console must already have one.
void Console25Window::exitedByClick() {
    stopTicks();
    emit exitFinished(*console_.exitReport());
}

// Draws once straight away so that the state after the console's start shows without waiting for a
// tick.
void Console25Window::start() {
    console_.start();
    startTicks();
    repaint().drawNow();
}

// The bindings are drawn first because keepWhole() has to work on the progress line's new text.
// That label exists only in factory mode, hence the test.
void Console25Window::drawControls() {
    controls_.draw();
    portLamp_->setLamp(console_.portLamp());
    if (captureProgress_) {
        keepWhole(*captureProgress_, captureProgressHeight_);
    }
}

} // namespace compass::compass25
