#include "form1.h"

#include "compass25/command_buttons.h"
#include "console_widgets/banner_label.h"
#include "console_widgets/controls.h"
#include "console_widgets/dial_widget.h"
#include "console_widgets/font_faces.h"
#include "console_widgets/layout_units.h"
#include "console_widgets/system_colours.h"
#include "form1_layout.h"
#include "link/line_settings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <optional>

namespace compass {

// The port lamp Shape3: a filled circle.
class PortLampWidget : public QWidget {
public:
    explicit PortLampWidget(QWidget* parent) : QWidget(parent) {
        setAccessibleName("Shape3");
        setLamp(PortLamp::Black);
    }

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

Form1::Form1(Console25& console, bool factoryControls, QWidget* parent)
    : QWidget(parent), console_(console), timer3_([this] {
          console_.pollTick();
          repaint_.drawSoon();
      }),
      repaint_([this] { return console_.revision(); }, [this] { draw(); }) {
    setObjectName("Form1");
    // Fixed single border, no maximize button, no title text.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setBackground(*this, systemColour(SystemColour::ScrollBar));
    build(factoryControls);

    timer120_.setInterval(100);
    connect(&timer120_, &QTimer::timeout, this, [this] {
        console_.bannerTick();
        repaint_.drawNow();
    });
}

Form1::~Form1() = default;

void Form1::build(bool factoryControls) {
    picture1_ = new DialWidget(DialVariant::Compass25, this);
    addDirectionLetters(this, DialVariant::Compass25);

    const QFont large = designFont(kSongTi, 14.25);
    const Form1Layout layout = form1Layout(factoryControls);
    setFixedSize(unitsToPixels(layout.width), unitsToPixels(layout.height));
    const auto controls = form1Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const FormControl& c = controls[i];
        const FormPlace& place = layout.places[i];
        const QRect rect = layoutRect(place.left, place.top, place.width, place.height);
        QWidget* widget = nullptr;
        bool visible = c.visible || (factoryControls && isFactoryControl(c));
        switch (c.kind) {
        case ControlKind::CommandButton:
        case ControlKind::Button: {
            std::string_view caption = c.text;
            std::string_view tooltip = c.tooltip;
            if (c.kind == ControlKind::CommandButton) {
                const CommandButton* command = findCommandButton(c.name);
                caption = command->caption;
                tooltip = command->tooltip;
                visible = command->visible || factoryControls;
                // The small squares have no room for their captions.
                if (tooltip.empty() && c.width == c.height) {
                    tooltip = caption;
                }
            }
            auto* button = new QPushButton(toQString(caption), this);
            if (c.face) {
                setButtonFace(*button, designColour(*c.face));
            }
            button->setFocusPolicy(Qt::TabFocus);
            connectButton(button, c.name);
            if (c.name == "Command25") {
                command25_ = button;
            } else if (c.name == "Command9") {
                command9_ = button;
            }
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
                label16_ = label;
                setBackground(*label, designColour(0x000000FF));
            }
            labels_.emplace(std::string(c.name), label);
            widget = label;
            if (!c.tooltip.empty()) {
                widget->setToolTip(toQString(c.tooltip));
            }
            break;
        }
        case ControlKind::TextBox: {
            auto* box = new QLineEdit(toQString(c.text), this);
            box->setAccessibleName(toQString(c.name));
            const std::string name(c.name);
            connect(box, &QLineEdit::textChanged, this, [this, name](const QString& text) {
                const std::string utf8 = text.toStdString();
                if (name == "Text2") {
                    console_.text2Changed(utf8);
                    text2_->setToolTip(QString::fromStdString(console_.text2Tooltip()));
                } else if (name == "Text3") {
                    console_.text3Changed(utf8);
                } else {
                    console_.rangeTextChanged(name, utf8);
                }
                repaint_.drawNow();
            });
            if (c.name == "Text2") {
                text2_ = box;
            }
            widget = box;
            break;
        }
        case ControlKind::ComboBox: {
            auto* combo = new QComboBox(this);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            for (std::string_view rate : kBaudRates) {
                combo->addItem(toQString(rate));
            }
            combo->setEditText(toQString(c.text));
            combo->setAccessibleName(toQString(c.name));
            connect(combo, &QComboBox::editTextChanged, this, &Form1::onComboText);
            connect(combo, &QComboBox::textActivated, this, &Form1::onComboText);
            widget = combo;
            break;
        }
        case ControlKind::PortLamp:
            shape3_ = new PortLampWidget(this);
            widget = shape3_;
            break;
        }
        widget->setObjectName(toQString(c.name));
        widget->setGeometry(rect);
        widget->setEnabled(c.enabled);
        widget->setVisible(visible);
    }
    text2_->setToolTip(QString::fromStdString(console_.text2Tooltip()));

    // The banner creeps over everything along the top edge.
    label120_ = new BannerLabel(this);
    label120_->raise();
}

void Form1::connectButton(QPushButton* button, std::string_view name) {
    const std::string n(name);
    connect(button, &QPushButton::clicked, this, [this, n] {
        if (const CommandButton* command = findCommandButton(n)) {
            console_.press(*command);
        } else if (n == "Command21") {
            console_.writeAddress();
        } else if (n == "Command25") {
            console_.portButton();
        } else if (n == "Command26") {
            console_.keepDataRecord();
        } else if (n == "JL_SJ") {
            console_.startRecording();
        } else if (n == "Command10") {
            console_.allowFactoryCal();
        } else if (n == "Command6") {
            console_.chooseCaptureFile();
        } else if (n == "Command7") {
            console_.requestCapture();
        } else if (n == "Command8") {
            console_.uploadCompensation();
        } else if (n == "Command22") {
            timer3_.stop();
            timer120_.stop();
            const ExitReport report = console_.exit();
            emit exitFinished(report);
            return;
        }
        repaint_.drawNow();
    });
}

void Form1::onComboText(const QString& text) {
    console_.comboChanged(text.toStdString());
    timer3_.setLineSettings(console_.lineSettings());
}

void Form1::start() {
    console_.start();
    timer3_.setLineSettings(console_.lineSettings());
    timer3_.start();
    timer120_.start();
    repaint_.drawNow();
}

QLabel* Form1::label(const char* name) const {
    const auto it = labels_.find(name);
    return it == labels_.end() ? nullptr : it->second;
}

void Form1::draw() {
    picture1_->apply(console_.dial());
    label120_->apply(console_.banner());
    showText(*label("Label1"), console_.dial().headingLine);
    showText(*label("Label2"), console_.label2());
    showText(*label("Label3"), console_.label3());
    showText(*label("Label4"), console_.label4());
    showText(*label("Label5"), console_.label5());
    showText(*label("Label6"), console_.label6());
    showText(*label("Label7"), console_.label7());
    showText(*label("Label8"), console_.label8());
    showText(*label("Label21"), console_.label21());
    showText(*label("Label23"), console_.label23());
    label("Label23")->setToolTip(QString::fromStdString(console_.label23Tooltip()));
    showText(*label("Label24"), console_.label24());
    label("Label24")->setVisible(console_.label24Visible());
    showText(*label("Label25"), console_.label25());

    showActivityLamp(*label16_, console_.activityLampRed());
    shape3_->setLamp(console_.portLamp());
    showText(*command25_, console_.portCaption());
    command9_->setEnabled(console_.command9Enabled());
}

} // namespace compass
