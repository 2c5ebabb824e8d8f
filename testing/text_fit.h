#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <string>
#include <vector>

namespace compass::testing {

// Why the label's text is not whole where it is drawn, by its font's
// metrics; empty when it is. The text must fit the label's contents (its
// lines as the label breaks them) and the label its window, and the text is
// the label's tooltip too.
inline std::string cutText(const QLabel& label) {
    const std::string name =
        label.objectName().toStdString() + " \"" + label.text().toStdString() + "\"";
    if (label.isHidden()) {
        return name + " is hidden";
    }
    const QRect room = label.contentsRect().marginsRemoved(
        QMargins(label.margin(), label.margin(), label.margin(), label.margin()));
    const int flags = static_cast<int>(label.alignment()) | Qt::TextExpandTabs |
                      (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QRect drawn = label.fontMetrics().boundingRect(room, flags, label.text());
    if (!room.contains(drawn)) {
        return name + " needs " + std::to_string(drawn.width()) + "x" +
               std::to_string(drawn.height()) + " px, has " + std::to_string(room.width()) + "x" +
               std::to_string(room.height());
    }
    const QWidget* window = label.window();
    const QRect inWindow(label.mapTo(window, QPoint(0, 0)), label.size());
    if (!window->rect().contains(inWindow)) {
        return name + " lies outside its window";
    }
    if (label.toolTip() != label.text()) {
        return name + " has the tooltip \"" + label.toolTip().toStdString() + "\"";
    }
    return {};
}

// Why the button's caption is not whole on its face; empty when it is.
inline std::string cutCaption(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect face =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const QRect drawn = button.fontMetrics().boundingRect(
        face, Qt::AlignCenter | Qt::TextShowMnemonic, button.text());
    if (!face.contains(drawn)) {
        return button.objectName().toStdString() + " \"" + button.text().toStdString() +
               "\" needs " + std::to_string(drawn.width()) + " px, has " +
               std::to_string(face.width());
    }
    return {};
}

// Pairs of shown children of `parent` that cover each other.
inline std::vector<std::string> overlaps(const QWidget& parent) {
    std::vector<std::string> found;
    const auto children = parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < children.size(); ++i) {
        for (qsizetype j = i + 1; j < children.size(); ++j) {
            const QWidget* a = children[i];
            const QWidget* b = children[j];
            if (!a->isHidden() && !b->isHidden() && a->geometry().intersects(b->geometry())) {
                found.push_back(a->objectName().toStdString() + " covers " +
                                b->objectName().toStdString());
            }
        }
    }
    return found;
}

} // namespace compass::testing
