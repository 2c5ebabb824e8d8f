#pragma once

#include <QColor>
#include <QString>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QComboBox;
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

// A label of a text beyond the design, shown whole: it wraps its text and
// takes the height its lines need (never less than `leastHeight`), and its
// tooltip and accessible description are its text, so that a screen reader
// on it reads all of it beside its name.
void keepWhole(QLabel& label, int leastHeight);

// The background of a label or of the form.
void setBackground(QWidget& widget, const QColor& colour);
void setButtonFace(QPushButton& button, const QColor& colour);

// Label16, the activity lamp: red, or the title bar's colour.
void showActivityLamp(QLabel& lamp, bool red);

// The baud list's current entry follows its typed text, so that the list
// opens on the rate that is set; a text that is no entry leaves it.
void currentEntryFollowsText(QComboBox& list);

// The baud list: editable, the rates in order, `rate` in its box, and its
// current entry following the text.
QComboBox* makeBaudList(QWidget* parent, std::span<const int> rates, std::string_view rate);

// The window's Tab order: row by row from the top, left to right in a row
// (controls whose middles lie within the first one's height share its row),
// and Enter on a focused push button presses it, as Space does; `after`
// follows the last of them, in its order.
void orderKeysByScreen(QWidget& window, const std::vector<QWidget*>& after = {});

} // namespace compass
