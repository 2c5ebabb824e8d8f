#include "console_widgets/controls.h"

#include "console_widgets/system_colours.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

namespace compass {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void showText(QLabel& label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label.text() != shown) {
        label.setText(shown);
    }
}

void showText(QAbstractButton& button, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (button.text() != shown) {
        button.setText(shown);
    }
}

void setBackground(QWidget& widget, const QColor& colour) {
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
}

void setButtonFace(QPushButton& button, const QColor& colour) {
    QPalette palette = button.palette();
    palette.setColor(QPalette::Button, colour);
    button.setPalette(palette);
}

void showActivityLamp(QLabel& lamp, bool red) {
    const QColor colour = red ? QColor(255, 0, 0) : systemColour(SystemColour::ActiveCaption);
    if (lamp.palette().color(QPalette::Window) != colour) {
        setBackground(lamp, colour);
    }
}

} // namespace compass
