/*
 * Builds the compass form as a plain QWidget and runs it with its own timer. One loop in build()
 * turns each table row into a widget, places it and registers it under its name, so names link the
 * widgets to their bindings here. Redraws go through repaint_, which is given the console's
 * revision and draw(), and they are asked for after line reads, clicks, text edits and timer
 * ticks. The constructor builds everything but leaves the timer still until start() is called, and
 * a click that ends the console stops it again.
 */
#include "form1.h"

#include "compass25/command_buttons.h"
#include "console_widgets/banner_label.h"
#include "console_widgets/bound_controls.h"
#include "console_widgets/controls.h"
#include "console_widgets/dial_widget.h"
#include "console_widgets/font_faces.h"
#include "console_widgets/layout_units.h"
#include "console_widgets/system_colours.h"
#include "form1_bindings.h"
#include "form1_layout.h"
#include "link/line_settings.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <optional>

namespace compass::compass25 {

// The port lamp Shape3: a filled circle.
class PortLampWidget : public QWidget {
public:
    explicit PortLampWidget(QWidget* parent) : QWidget(parent) {
        setAccessibleName("Shape3");
        setLamp(PortLamp::Black);
    }

    // An optional compared with a plain value is unequal while it is empty, so the constructor's
    // call always goes through. Later calls with the same state stop at the test and don't
    // repaint.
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
        update();
    }
    QColor colour() const { return colour_; }

protected:
    // Fills the circle without an outline, as the pen is switched off. In a widget that isn't
    // square the shorter side sets the diameter and the rest is split evenly: at 30 by 20 the
    // circle is 19 wide and starts at x = 5.5.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        const double d = std::min(width(), height()) - 1.0;
        painter.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
    }

private:
    std::optional<PortLamp> lamp_;
    QColor colour_;
};

// The callbacks handed to repaint_ and to the console capture this form, so it must not be used by
// them after it is gone. The destructor takes the console's one back.
Form1::Form1(Console25& console, bool factoryControls, QWidget* parent)
    : QWidget(parent), console_(console), controls_(form1Bindings(), console),
      repaint_([this] { return console_.revision(); }, [this] { draw(); }) {
    // The frames come from the line as they are read; nothing polls for them.
    console_.setAfterRead([this] { repaint_.drawSoon(); });
    setObjectName("Form1");
    setWindowIcon(QIcon(QStringLiteral(":/icons/compass25.svg")));
    // Fixed single border, no maximize button, no title text.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setBackground(*this, systemColour(SystemColour::ScrollBar));
    // Has to run before the first timer tick or draw, because both use widgets that are made here
    // without testing the pointers.
    build(factoryControls);

    // One tick every 100 milliseconds, about ten a second. The timer is only set up here and
    // starts in start().
    timer120_.setInterval(100);
    connect(&timer120_, &QTimer::timeout, this, [this] {
        // The console moves the banner on first, and the label then takes the new state. The other
        // controls are drawn in the same tick.
        console_.bannerTick();
        label120_->apply(console_.banner());
        repaint_.drawNow();
    });
}

Form1::~Form1() {
    // The console is held by reference and can outlive the form. Without this, the next read would
    // call into a form that has been destroyed.
    console_.setAfterRead(nullptr);
}

// Makes the widgets in stacking order: the dial first, the table's controls over it and the banner
// on top. Controls and layout places are walked with one index, so both must keep the same order.
void Form1::build(bool factoryControls) {
    picture1_ = new DialWidget(console_.protocol().dial, this);
    addDirectionLetters(this, console_.protocol().dial);

    const QFont large = designFont(kSongTi, 14.25);
    const Form1Layout layout = form1Layout(factoryControls);
    setFixedSize(unitsToPixels(layout.width), unitsToPixels(layout.height));
    const auto controls = form1Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const FormControl& c = controls[i];
        const FormPlace& place = layout.places[i];
        const QRect rect = layoutRect(place.left, place.top, place.width, place.height);
        QWidget* widget = nullptr;
        // Shows a hidden row only if factory mode is on and the row counts as a factory control.
        // For buttons found in the command table the value is replaced below.
        bool visible = c.visible || (factoryControls && isFactoryControl(c));
        switch (c.kind) {
        case ControlKind::CommandButton:
        case ControlKind::Button: {
            std::string_view caption = c.text;
            std::string_view tooltip = c.tooltip;
            // Looked up by the row's name. It stays null for plain buttons, which then keep the
            // text and tooltip of their row.
            const CommandButton* command =
                c.kind == ControlKind::CommandButton ? findCommandButton(c.name) : nullptr;
            if (command) {
                caption = command->caption;
                tooltip = command->tooltip;
                visible = command->visible || factoryControls;
                // The small squares have no room for their captions.
                if (tooltip.empty() && c.width == c.height) {
                    // The test uses the size in the design and not the place in the layout. A 255
                    // by 255 square therefore gets its caption as tooltip in factory mode too,
                    // where the panel makes it wider.
                    tooltip = caption;
                }
            }
            auto* button = new QPushButton(toQString(caption), this);
            if (c.face) {
                setButtonFace(*button, designColour(*c.face));
            }
            // Tab still reaches the button, but clicking it leaves the focus where it was, for
            // instance in the address box.
            button->setFocusPolicy(Qt::TabFocus);
            controls_.wireButton(*button, command, c.name, [this] { afterClick(); });
            widget = button;
            if (!tooltip.empty()) {
                widget->setToolTip(toQString(tooltip));
            }
            break;
        }
        case ControlKind::CaptionLabel:
        case ControlKind::ValueLabel:
        case ControlKind::StatusLabel:
        case ControlKind::BorderedLabel:
        case ControlKind::ActivityLamp: {
            auto* label = new QLabel(toQString(c.text), this);
            if (c.kind == ControlKind::CaptionLabel || c.kind == ControlKind::ValueLabel) {
                label->setFont(large);
            }
            if (c.kind == ControlKind::ValueLabel) {
                setBackground(*label, systemColour(SystemColour::HighlightText));
            }
            if (c.kind == ControlKind::BorderedLabel) {
                label->setFrameStyle(QFrame::Box | QFrame::Plain);
            }
            if (c.kind == ControlKind::ActivityLamp) {
                // draw() recolours this label without a null test, so the table needs an activity
                // lamp row.
                activityLamp_ = label;
                setBackground(*label, designColour(0x000000FF));
            }
            widget = label;
            if (!c.tooltip.empty()) {
                widget->setToolTip(toQString(c.tooltip));
            }
            break;
        }
        case ControlKind::TextBox: {
            auto* box = new QLineEdit(toQString(c.text), this);
            box->setAccessibleName(toQString(c.name));
            controls_.wireTextBox(*box, c.name, [this] { repaint_.drawNow(); });
            widget = box;
            break;
        }
        case ControlKind::ComboBox: {
            auto* combo = new QComboBox(this);
            // Lets the user type a rate that isn't in the list. With NoInsert such a rate is used
            // as text but doesn't become a new entry.
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            for (const int rate : kBaudRates) {
                combo->addItem(QString::number(rate));
            }
            // Must follow the loop, because Qt selects the first entry when it is added to an
            // empty list and shows its text. Set afterwards, the row's own text, 9600, is what
            // remains.
            combo->setEditText(toQString(c.text));
            combo->setAccessibleName(toQString(c.name));
            currentEntryFollowsText(*combo);
            controls_.wireList(*combo, c.name);
            widget = combo;
            break;
        }
        case ControlKind::PortLamp:
            portLamp_ = new PortLampWidget(this);
            widget = portLamp_;
            break;
        }
        // Each kind handled in the switch sets widget. A kind without a case would reach this line
        // with a null pointer.
        widget->setObjectName(toQString(c.name));
        widget->setGeometry(rect);
        widget->setEnabled(c.enabled);
        // Comes after the switch because a command button's visibility may have been changed
        // there.
        widget->setVisible(visible);
        controls_.add(c.name, widget);
    }
    // Waits until the loop has registered all the controls, so that none is missed.
    controls_.drawTooltips();

    // The banner creeps over everything along the top edge.
    label120_ = new BannerLabel(this);
    label120_->apply(console_.banner());
    // Puts the banner above its siblings, so the controls along the top edge can't hide it.
    label120_->raise();
    orderKeysByScreen(*this);
}

// Handed to every button and run after its click. If the click ended the console, the timer stops
// before the signal goes out and nothing more is drawn. The exit report is read only in that case,
// since it is dereferenced unchecked.
void Form1::afterClick() {
    if (console_.exited()) {
        timer120_.stop();
        emit exitFinished(*console_.exitReport());
        return;
    }
    repaint_.drawNow();
}

// Starts the console before the timer, so no tick reaches a console that hasn't started. The draw
// at the end shows the first state at once.
void Form1::start() {
    console_.start();
    timer120_.start();
    repaint_.drawNow();
}

// Copies the console's present state into the widgets and changes nothing in the console. The dial
// and both lamps are set directly, and the rest goes through the bindings. The activity lamp has
// just two looks here, red or not red, while the port lamp has three.
void Form1::draw() {
    picture1_->apply(console_.dial());
    controls_.draw();
    showActivityLamp(*activityLamp_, console_.lamp() == ActivityLamp::Red);
    portLamp_->setLamp(console_.portLamp());
}

} // namespace compass::compass25
