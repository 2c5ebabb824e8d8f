/*
 * Shows the console in a fixed-size window built from the control table, and owns both the console
 * and the widgets. Each read from the link asks for a repaint soon, while a command or a change in
 * the port row repaints at once; both end in one drawing method that copies the console's state
 * into the widgets. The moving banner has its own timer and bypasses that path. The window must be
 * started after construction, and closing, quitting or destroying it runs the exit.
 */
#include "form1.h"

#include "console_widgets/banner_label.h"
#include "console_widgets/controls.h"
#include "console_widgets/dial_widget.h"
#include "console_widgets/font_faces.h"
#include "console_widgets/layout_units.h"
#include "console_widgets/system_colours.h"
#include "form1_layout.h"
#include "link/line_settings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <utility>

namespace compass {

namespace {

using compass20::ControlKind;
using compass20::FormControl;

} // namespace

// The link is held by reference and must outlive the window. The repainter gets two callbacks, one
// that reads the console's revision and one that draws, and both use this object, so repainting is
// stopped in runExit() before the parts go away.
Form1::Form1(SerialLink& link, Console20Folders folders, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      link_(link), console_(link, std::move(folders)),
      repaint_([this] { return console_.revision(); }, [this] { draw(); }) {
    // The frames come from the line as they are read; nothing polls for them.
    console_.setAfterRead([this] { repaint_.drawSoon(); });
    setObjectName("Form1");
    setWindowIcon(QIcon(QStringLiteral(":/icons/compass20.svg")));
    setWindowTitle(toQString(console_.caption()));
    setFixedSize(unitsToPixels(compass20::kForm1Width), unitsToPixels(compass20::kForm1Height));
    setBackground(*this, systemColour(SystemColour::ScrollBar));
    setFont(designFont(kSongTi, 9));
    build();

    // Ten banner steps a second. The timer is only set up here; start() sets it going.
    timer120_.setInterval(100);
    connect(&timer120_, &QTimer::timeout, this, [this] { onTimer120(); });
    // However the program is ended (a session that logs out included), the
    // exit runs once.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { runExit(); });
}

// The exit runs first if it has not yet. The read callback is then cleared because it captures
// this window and would ask a repainter that is being destroyed to draw.
Form1::~Form1() {
    runExit();
    console_.setAfterRead(nullptr);
}

// Makes the dial and banner, then one widget for each row of the table, and keeps pointers to
// those that draw() or the port row use later. The widgets are children of the window, so Qt
// deletes them with it and the pointers are not owners.
void Form1::build() {
    picture1_ = new DialWidget(DialVariant::Compass20, this);
    addDirectionLetters(this, DialVariant::Compass20);
    label120_ = new BannerLabel(this);
    label120_->apply(console_.banner());

    for (const FormControl& control : compass20::form1Controls()) {
        // Converts the row's place from design units to the rectangle that setGeometry takes
        // below.
        const QRect place = layoutRect(control.left, control.top, control.width, control.height);
        QWidget* widget = nullptr;
        switch (control.kind) {
        case ControlKind::CommandButton:
        case ControlKind::Button: {
            auto* button = new QPushButton(toQString(control.text), this);
            if (control.face) {
                setButtonFace(*button, designColour(*control.face));
            }
            if (control.largerFont) {
                button->setFont(designFont(kSongTi, 10.5));
            }
            if (control.kind == ControlKind::CommandButton) {
                // The command is found by the control's name, so the names in the layout and in
                // the command table must agree. Without a match the button keeps the text of its
                // row, which is empty for command buttons, and has no click action.
                if (const LegacyButton* legacy = findLegacyButton(control.name)) {
                    button->setText(toQString(legacy->caption));
                    button->setToolTip(toQString(legacy->tooltip));
                    button->setEnabled(legacy->enabled);
                    // The lambda keeps the pointer to the command's entry, not a copy, so the
                    // command table must live as long as the button. The drawing follows the press
                    // at once, so the user sees its effect without waiting for the next frame.
                    connect(button, &QPushButton::clicked, this, [this, legacy] {
                        console_.press(*legacy);
                        repaint_.drawNow();
                    });
                }
            } else if (control.name == "Command26") {
                connect(button, &QPushButton::clicked, this, [this] { console_.saveFile(); });
            } else if (control.name == "Command22") {
                // Goes through close() so that the button takes the same way out as the title bar:
                // closeEvent() and then runExit().
                connect(button, &QPushButton::clicked, this, [this] { close(); });
            } else if (control.name == "Command25") {
                // Just remembered here. Its click needs the port number box as well, so it is
                // connected in connectPortRow() once the whole table has been built.
                command25_ = button;
            }
            widget = button;
            break;
        }
        case ControlKind::CaptionLabel:
        case ControlKind::PortCaption: {
            auto* label = new QLabel(toQString(control.text), this);
            label->setFont(control.kind == ControlKind::CaptionLabel
                               ? designFont(kSongTi, 14.25)
                               : designFont(kKaiTi, 12, true));
            widget = label;
            break;
        }
        case ControlKind::ValueLabel:
        case ControlKind::HeadingLabel:
        case ControlKind::EchoLabel:
        case ControlKind::StatusLabel:
        case ControlKind::ActivityLamp: {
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
                // A label with a background of its own stands out from the window, which is
                // painted in the scroll bar colour; the status label is left to show the window
                // behind it.
                setBackground(*label, systemColour(SystemColour::ButtonFace));
            }
            widget = label;
            break;
        }
        case ControlKind::TextBox:
            text2_ = new QLineEdit(toQString(control.text), this);
            widget = text2_;
            break;
        case ControlKind::ComboBox: {
            combo1_ = new QComboBox(this);
            // Editable, so that a rate can be typed as well as chosen from the list.
            combo1_->setEditable(true);
            for (const int rate : kBaudRates) {
                combo1_->addItem(QString::number(rate));
            }
            combo1_->setCurrentText(toQString(control.text));
            currentEntryFollowsText(*combo1_);
            widget = combo1_;
            break;
        }
        }
        // Every kind must have set widget by this point, so a new ControlKind needs a case above.
        // The object name is the row's name, which lets a control be found with findChild.
        widget->setObjectName(toQString(control.name));
        widget->setGeometry(place);
        // Picks out the labels that draw() writes to. Caption labels pass through here too but
        // match none of the names, so their text stays as built. Renaming one of these rows in the
        // layout without changing it here would leave draw() with a pointer that was never set.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (control.name == "Label1") {
                label1_ = label;
            } else if (control.name == "Label2") {
                label2_ = label;
            } else if (control.name == "Label3") {
                label3_ = label;
            } else if (control.name == "Label4") {
                label4_ = label;
            } else if (control.name == "Label5") {
                label5_ = label;
            } else if (control.name == "Label6") {
                label6_ = label;
            } else if (control.name == "Label7") {
                label7_ = label;
            } else if (control.name == "Label8") {
                label8_ = label;
            } else if (control.name == "Label16") {
                label16_ = label;
            } else if (control.name == "Label22") {
                label22_ = label;
            }
        }
    }
    // Both calls wait for the end of the loop: the port row uses the text box, the list and the
    // button, which come from different rows, and the key order depends on where the finished
    // widgets are.
    connectPortRow();
    orderKeysByScreen(*this);
}

void Form1::connectPortRow() {
    // Set once by hand because textChanged reports later edits and not the text the box already
    // holds.
    text2_->setToolTip(
        QString::fromStdString(console_.portNumberTooltip(text2_->text().toStdString())));
    connect(text2_, &QLineEdit::textChanged, this, [this](const QString& text) {
        console_.portNumberChanged();
        text2_->setToolTip(QString::fromStdString(console_.portNumberTooltip(text.toStdString())));
        repaint_.drawNow();
    });
    // Change and Click of Combo1: a typed rate applies on the keystroke that
    // completes it, a chosen one at once.
    const auto baud = [this](const QString& text) { console_.baudTextChanged(text.toStdString()); };
    // Picking a different entry can run the handler twice with the same text, once for the edit
    // and once for the choice. The second signal is still needed: it also comes when the entry
    // already shown is picked again, which changes no text.
    connect(combo1_, &QComboBox::editTextChanged, this, baud);
    connect(combo1_, &QComboBox::textActivated, this, baud);
    // The port number is read at the click, so the console gets what the box holds at that moment.
    // The button's new caption arrives with the drawing at the end, since draw() takes it from the
    // console.
    connect(command25_, &QPushButton::clicked, this, [this] {
        console_.portButton(text2_->text().toStdString());
        // A failed open may have left a tooltip of the device's name.
        text2_->setToolTip(
            QString::fromStdString(console_.portNumberTooltip(text2_->text().toStdString())));
        repaint_.drawNow();
    });
}

// The console gets the time and starts before the first drawing, so that the window does not show
// its unstarted state. The banner begins to move last.
void Form1::start(const LocalDateTime& now) {
    console_.start(now);
    repaint_.drawNow();
    timer120_.start();
}

// Applies the banner directly and asks for no repaint, so ten steps a second do not redraw the
// readouts.
void Form1::onTimer120() {
    console_.bannerTick();
    label120_->apply(console_.banner());
}

// The repainter's drawing callback. It reads from the console and changes nothing there, so it can
// run at any time between the end of build() and the exit. The title is set only when the caption
// differs from the one shown.
void Form1::draw() {
    const QString caption = toQString(console_.caption());
    if (windowTitle() != caption) {
        setWindowTitle(caption);
    }
    picture1_->apply(console_.dial());
    // The heading text comes with the dial's state, so the label and the dial show the same
    // reading.
    showText(*label1_, console_.dial().headingLine);
    showText(*label2_, console_.label2());
    showText(*label3_, console_.label3());
    showText(*label4_, console_.label4());
    showText(*label5_, console_.label5());
    showText(*label6_, console_.label6());
    showText(*label7_, console_.label7());
    showText(*label8_, console_.label8());
    showText(*label22_, console_.label22());
    label22_->setToolTip(QString::fromStdString(console_.label22Tooltip()));
    // The lamp has two states on screen: Red shows it lit, and any other value shows it unlit.
    showActivityLamp(*label16_, console_.lamp() == ActivityLamp::Red);
    showText(*command25_, console_.portCaption());
}

// Runs the exit before accepting, while the window and its parts are all still there. The event is
// accepted whatever the exit returned, so a failed exit does not hold the window open.
void Form1::closeEvent(QCloseEvent* event) {
    runExit();
    event->accept();
}

// May be called by closeEvent(), aboutToQuit and the destructor in one run; the console's own
// exited() state tells whether the work is already done. The timer and the repainter stop first,
// so no banner step or drawing reaches the console while it exits.
void Form1::runExit() {
    if (console_.exited()) {
        return;
    }
    timer120_.stop();
    repaint_.stop();
    const IoStatus status = console_.exit();
    if (!status) {
        // The window is going away; this is the last place to say so.
        std::fprintf(stderr, "compass20: %s\n", status.error().c_str());
    }
}

} // namespace compass
