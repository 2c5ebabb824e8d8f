#pragma once

#include "event_wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <type_traits>
#include <vector>

namespace compass::testing {

// The push button with this caption, as a screen reader finds it.
inline QPushButton* buttonByText(QWidget& window, const char* caption) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8(caption)) {
            return button;
        }
    }
    return nullptr;
}

inline std::string labelText(QWidget& window, const char* name) {
    auto* label = window.findChild<QLabel*>(name);
    return label ? label->text().toStdString() : "<no " + std::string(name) + ">";
}

// The text of the label that a window reaches by `handle`.
template <typename Window, typename Handle>
requires std::is_enum_v<Handle> std::string labelText(const Window& window, Handle handle) {
    auto* label = qobject_cast<QLabel*>(window.control(handle));
    return label ? label->text().toStdString()
                 : "<no label for handle " + std::to_string(static_cast<int>(handle)) + ">";
}

// The names of `count` controls the Tab key reaches in turn, from `first`:
// the focus chain without what Tab skips (hidden, disabled, no Tab focus).
inline std::vector<std::string> tabStops(QWidget& first, std::size_t count) {
    std::vector<std::string> names;
    QWidget* w = &first;
    while (names.size() < count) {
        names.push_back(w->objectName().toStdString());
        do {
            w = w->nextInFocusChain();
        } while (w != &first &&
                 !(w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0));
        if (w == &first) {
            break;
        }
    }
    return names;
}

// Enter on a control, as the keyboard gives it.
inline void pressEnter(QWidget& widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

} // namespace compass::testing
