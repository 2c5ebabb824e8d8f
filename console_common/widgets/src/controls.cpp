#include "console_widgets/controls.h"

#include "console_widgets/system_colours.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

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

void currentEntryFollowsText(QComboBox& list) {
    const auto follow = [&list](const QString& text) {
        const int entry = list.findText(text);
        if (entry >= 0 && entry != list.currentIndex()) {
            // Choosing the entry writes the same text into the box again.
            const QSignalBlocker quiet(&list);
            list.setCurrentIndex(entry);
        }
    };
    QObject::connect(&list, &QComboBox::editTextChanged, &list, follow);
    follow(list.currentText());
}

QComboBox* makeBaudList(QWidget* parent, std::span<const int> rates, std::string_view rate) {
    auto* list = new QComboBox(parent);
    list->setEditable(true);
    for (const int each : rates) {
        list->addItem(QString::number(each));
    }
    list->setEditText(toQString(rate));
    currentEntryFollowsText(*list);
    return list;
}

void orderKeysByScreen(QWidget& window) {
    std::vector<QWidget*> stops;
    for (QWidget* w : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0) {
            stops.push_back(w);
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            button->setAutoDefault(true); // outside a dialog, Enter then presses it
        }
    }
    std::sort(stops.begin(), stops.end(), [](const QWidget* a, const QWidget* b) {
        return a->geometry().center().y() < b->geometry().center().y();
    });
    std::vector<std::vector<QWidget*>> rows;
    for (QWidget* w : stops) {
        if (rows.empty() || w->geometry().center().y() > rows.back().front()->geometry().bottom()) {
            rows.emplace_back();
        }
        rows.back().push_back(w);
    }
    QWidget* previous = nullptr;
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(),
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        for (QWidget* w : row) {
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, w);
            }
            previous = w;
        }
    }
}

} // namespace compass
