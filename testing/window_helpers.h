#pragma once

#include "event_wait.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <string>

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

} // namespace compass::testing
