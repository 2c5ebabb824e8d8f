#pragma once

#include "console_common/control_binding.h"
#include "console_common/widgets/controls.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QWidget>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A window's controls wired to its console and drawn from it through the
// window's binding table. The handles meet once, while the window is built:
// each binding is joined to its widget then, and one whose control the
// window did not make stops the start with its handle.
template <typename Console, typename Handle> class BoundControls {
public:
    using Binding = ControlBinding<Console, Handle>;

    BoundControls(std::span<const Binding> bindings, Console& console)
        : bindings_(bindings), console_(console), widgets_(bindings.size(), nullptr),
          leftOut_(bindings.size(), false) {}

    // The control of that handle is `widget`; its binding, if it has one, is
    // drawn on it from now on.
    void add(std::optional<Handle> handle, QWidget* widget) {
        const Binding* b = binding(handle);
        if (!b) {
            return;
        }
        widgets_[static_cast<std::size_t>(b - bindings_.data())] = widget;
        if (b->lookedUpTooltip) {
            const auto refresh = [this, b, widget] {
                widget->setToolTip(QString::fromStdString(b->lookedUpTooltip(console_)));
            };
            refresh();
            new TooltipOnShow(*widget, refresh);
        }
    }
    // The control of that handle is not made in this window's mode (factory
    // mode's own controls); its binding draws nothing.
    void leaveOut(Handle handle) {
        const Binding* b = binding(handle);
        if (!b) {
            qFatal("the binding table has no control of handle %d", static_cast<int>(handle));
        }
        leftOut_[static_cast<std::size_t>(b - bindings_.data())] = true;
    }
    // Once every control is added: a binding whose control the window did
    // not make stops the program, naming its handle.
    void checkEveryBindingPlaced() const {
        for (std::size_t i = 0; i < bindings_.size(); ++i) {
            if (!widgets_[i] && !leftOut_[i]) {
                qFatal("the window made no control for the binding of handle %d",
                       static_cast<int>(bindings_[i].control));
            }
        }
    }
    const Binding* binding(std::optional<Handle> handle) const {
        return handle ? findBinding(bindings_, *handle) : nullptr;
    }

    // Every change of the box's text goes to the console; `after` runs then.
    void wireTextBox(QLineEdit& box, std::optional<Handle> handle, std::function<void()> after) {
        if (const Binding* b = binding(handle); b && b->typed) {
            QObject::connect(&box, &QLineEdit::textChanged, &box,
                             [this, b, after](const QString& text) {
                                 b->typed(console_, text.toStdString());
                                 after();
                             });
        }
    }
    // A text box showing `text` whose changes go to the console.
    QLineEdit* makeTextBox(QWidget* parent, std::optional<Handle> handle, std::string_view text,
                           std::function<void()> after) {
        auto* box = new QLineEdit(toQString(text), parent);
        wireTextBox(*box, handle, std::move(after));
        return box;
    }
    // Change and Click of the baud list: a typed rate applies on the keystroke
    // that completes it, a chosen one at once.
    void wireList(QComboBox& list, std::optional<Handle> handle) {
        if (const Binding* b = binding(handle); b && b->typed) {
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
    void wireButton(QPushButton& button, const Command* command, std::optional<Handle> handle,
                    std::function<void()> after) {
        const Binding* b = binding(handle);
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
        for (std::size_t i = 0; i < bindings_.size(); ++i) {
            const Binding& b = bindings_[i];
            QWidget* widget = widgets_[i];
            if (!widget) {
                continue;
            }
            if (b.text) {
                if (auto* label = qobject_cast<QLabel*>(widget)) {
                    showText(*label, b.text(console_));
                } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
                    showText(*button, b.text(console_));
                } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
                    // A list's text is the user's but for a rate the console set:
                    // shown as a choice would be, which tells the console again.
                    const QString text = toQString(b.text(console_));
                    if (!text.isEmpty() && list->currentText() != text) {
                        list->setEditText(text);
                    }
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
        for (std::size_t i = 0; i < bindings_.size(); ++i) {
            if (QWidget* widget = widgets_[i]; widget && bindings_[i].tooltip) {
                // A tooltip set again is sent to the widget as a change all the same.
                const QString tooltip = QString::fromStdString(bindings_[i].tooltip(console_));
                if (widget->toolTip() != tooltip) {
                    widget->setToolTip(tooltip);
                }
            }
        }
    }

private:
    std::span<const Binding> bindings_;
    Console& console_;
    std::vector<QWidget*> widgets_; // by binding, null until added
    std::vector<bool> leftOut_;     // by binding: no control in this mode
};

} // namespace compass
