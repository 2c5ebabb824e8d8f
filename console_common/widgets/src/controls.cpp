#include "console_widgets/controls.h"

#include "console_widgets/system_colours.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextDocument>
#include <algorithm>
#include <optional>
#include <vector>

namespace compass {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

// Where a one-line, left-aligned plain text of `label` is drawn, with room for
// the glyphs' overhang and antialiased edges; empty for any other label.
std::optional<QRect> plainTextArea(const QLabel& label, const QString& text) {
    const Qt::Alignment horizontal = label.alignment() & Qt::AlignHorizontal_Mask;
    const bool left = horizontal == Qt::AlignLeft || (horizontal == Qt::AlignLeading &&
                                                      label.layoutDirection() == Qt::LeftToRight);
    if (!left || label.wordWrap() || label.textFormat() == Qt::RichText ||
        (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text)) ||
        text.contains(QLatin1Char('\n')) || label.indent() > 0 || !label.pixmap().isNull()) {
        return std::nullopt;
    }
    constexpr int kEdge = 3;
    const QRect inside = label.contentsRect().adjusted(label.margin(), label.margin(),
                                                       -label.margin(), -label.margin());
    const QFontMetrics metrics = label.fontMetrics();
    const int width =
        std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
    return QRect(inside.left() - kEdge, inside.top(), width + 2 * kEdge, inside.height())
        .intersected(label.rect());
}

} // namespace

void showText(QLabel& label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label.text() == shown) {
        return;
    }
    const std::optional<QRect> was = plainTextArea(label, label.text());
    const std::optional<QRect> is = plainTextArea(label, shown);
    if (!was || !is || !label.updatesEnabled()) {
        label.setText(shown);
        return;
    }
    // A readout's text fills a part of its label: only that part, as it was
    // and as it is, is drawn again and sent to the screen, not the whole
    // label that QLabel repaints for a new text.
    label.setAttribute(Qt::WA_UpdatesDisabled, true);
    label.setText(shown);
    label.setAttribute(Qt::WA_UpdatesDisabled, false);
    label.update(was->united(*is));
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
