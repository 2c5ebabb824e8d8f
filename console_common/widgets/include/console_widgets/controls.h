#pragma once

#include <QColor>
#include <QString>
#include <string>
#include <string_view>

class QAbstractButton;
class QLabel;
class QPushButton;
class QWidget;

namespace compass {

// What both windows set on Qt's own controls. Texts are UTF-8.

QString toQString(std::string_view text);

// A text that has not changed leaves the control alone, so a frame that
// repeats a reading repaints nothing.
void showText(QLabel& label, const std::string& text);
void showText(QAbstractButton& button, const std::string& text);

// The background of a label or of the form.
void setBackground(QWidget& widget, const QColor& colour);
void setButtonFace(QPushButton& button, const QColor& colour);

// Label16, the activity lamp: red, or the title bar's colour.
void showActivityLamp(QLabel& lamp, bool red);

} // namespace compass
