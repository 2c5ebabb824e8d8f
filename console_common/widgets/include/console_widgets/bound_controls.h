#pragma once

#include "console_common/control_binding.h"
#include "console_widgets/controls.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace compass {

// Runs `refresh` whenever its widget is about to show its tooltip, before the
// widget shows it.
class TooltipOnShow : public QObject {
public:
    TooltipOnShow(QWidget& widget, std::function<void()> refresh)
        : QObject(&widget), refresh_(std::move(refresh)) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip && watched == parent()) {
            refresh_();
        }
        return false;
    }

private:
    std::function<void()> refresh_;
};

// A window's controls by name, wired to its console and drawn from it through
// the window's binding table.
template <typename Console> class BoundControls {
public:
    using Binding = ControlBinding<Console>;

    BoundControls(std::span<const Binding> bindings, Console& console)
        : bindings_(bindings), console_(console) {}

    void add(std::string_view name, QWidget* widget) {
        widgets_.emplace(std::string(name), widget);
        if (const Binding* b = binding(name); b && b->lookedUpTooltip) {
            const auto refresh = [this, b, widget] {
                widget->setToolTip(QString::fromStdString(b->lookedUpTooltip(console_)));
            };
            refresh();
            new TooltipOnShow(*widget, refresh);
        }
    }
    // Null for a control the window does not hold (the dial draws its own).
    QWidget* find(std::string_view name) const {
        const auto it = widgets_.find(name);
        return it == widgets_.end() ? nullptr : it->second;
    }
    const Binding* binding(std::string_view name) const { return findBinding(bindings_, name); }

    // Every change of the box's text goes to the console; `after` runs then.
    void wireTextBox(QLineEdit& box, std::string_view name, std::function<void()> after) {
        if (const Binding* b = binding(name); b && b->typed) {
            QObject::connect(&box, &QLineEdit::textChanged, &box,
                             [this, b, after](const QString& text) {
                                 b->typed(console_, text.toStdString());
                                 after();
                             });
        }
    }
    // Change and Click of the baud list: a typed rate applies on the keystroke
    // that completes it, a chosen one at once.
    void wireList(QComboBox& list, std::string_view name) {
        if (const Binding* b = binding(name); b && b->typed) {
            const auto typed = [this, b](const QString& text) {
                b->typed(console_, text.toStdString());
            };
            QObject::connect(&list, &QComboBox::editTextChanged, &list, typed);
            QObject::connect(&list, &QComboBox::textActivated, &list, typed);
        }
    }
    // A click presses the command of the window's command table, or runs the
    // control's binding; `after` runs then.
    template <typename Command>
    void wireButton(QPushButton& button, const Command* command, std::string_view name,
                    std::function<void()> after) {
        const Binding* b = binding(name);
        if (!command && !(b && b->click)) {
            return;
        }
        QObject::connect(&button, &QPushButton::clicked, &button, [this, command, b, after] {
            if (command) {
                console_.press(*command);
            } else {
                b->click(console_);
            }
            after();
        });
    }

    // Texts, visibility, enabled states and tooltips as the console has them.
    void draw() const {
        for (const Binding& b : bindings_) {
            QWidget* widget = find(b.control);
            if (!widget) {
                continue;
            }
            if (b.text) {
                if (auto* label = qobject_cast<QLabel*>(widget)) {
                    showText(*label, b.text(console_));
                } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
                    showText(*button, b.text(console_));
                }
            }
            if (b.visible) {
                widget->setVisible(b.visible(console_));
            }
            if (b.enabled) {
                widget->setEnabled(b.enabled(console_));
            }
        }
        drawTooltips();
    }
    void drawTooltips() const {
        for (const Binding& b : bindings_) {
            if (QWidget* widget = find(b.control); widget && b.tooltip) {
                // A tooltip set again is sent to the widget as a change all the same.
                const QString tooltip = QString::fromStdString(b.tooltip(console_));
                if (widget->toolTip() != tooltip) {
                    widget->setToolTip(tooltip);
                }
            }
        }
    }

private:
    std::span<const Binding> bindings_;
    Console& console_;
    std::map<std::string, QWidget*, std::less<>> widgets_;
};

} // namespace compass
