#include "console_common/widgets/controls.h"

#include "console_common/widgets/system_colours.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QRegion>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace compass {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

constexpr int kEdge = 3; // room for the glyphs' overhang and antialiased edges

// Where the characters of a one-line, left- or right-aligned plain text of
// `label` are drawn: each character's left edge and the text's end, in the
// label's pixels, and the band of rows the text covers. Empty for any other
// label, and for a text whose characters need not each own one place (right
// to left, combining, outside the basic plane).
struct TextPlaces {
    std::vector<qreal> edges; // one more than there are characters
    int top = 0;
    int bottom = 0; // inclusive
    qreal inkLeft = 0;
    qreal inkRight = 0;
};

bool eachCharacterOwnsItsPlace(const QString& text) {
    for (const QChar c : text) {
        if (c.isSurrogate() || c.combiningClass() != 0 || c.category() == QChar::Mark_NonSpacing ||
            c.category() == QChar::Mark_SpacingCombining || c.category() == QChar::Mark_Enclosing) {
            return false;
        }
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDF:
        case QChar::DirPDI:
        case QChar::DirNSM:
            return false;
        default:
            break;
        }
    }
    return true;
}

std::optional<TextPlaces> textPlaces(const QLabel& label, const QString& text) {
    Qt::Alignment horizontal = label.alignment() & Qt::AlignHorizontal_Mask;
    if (label.layoutDirection() != Qt::LeftToRight) {
        return std::nullopt;
    }
    if (horizontal == Qt::AlignLeading) {
        horizontal = Qt::AlignLeft;
    } else if (horizontal == Qt::AlignTrailing) {
        horizontal = Qt::AlignRight;
    }
    if ((horizontal != Qt::AlignLeft && horizontal != Qt::AlignRight) || label.wordWrap() ||
        label.textFormat() == Qt::RichText ||
        (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text)) ||
        text.contains(QLatin1Char('\n')) || label.indent() > 0 || !label.pixmap().isNull() ||
        !eachCharacterOwnsItsPlace(text)) {
        return std::nullopt;
    }
    const QRect inside = label.contentsRect().adjusted(label.margin(), label.margin(),
                                                       -label.margin(), -label.margin());
    QTextLayout layout(text, label.font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e6);
    }
    layout.endLayout();
    const qreal width = line.isValid() ? line.naturalTextWidth() : 0;
    const qreal origin = horizontal == Qt::AlignLeft ? inside.left() : inside.right() + 1 - width;
    if (!line.isValid() || text.isEmpty()) {
        return TextPlaces{{origin}, inside.top(), inside.bottom(), origin, origin};
    }
    TextPlaces places;
    places.edges.reserve(static_cast<std::size_t>(text.size()) + 1);
    for (qsizetype i = 0; i <= text.size(); ++i) {
        places.edges.push_back(origin + line.cursorToX(static_cast<int>(i)));
    }
    // All of the label's rows: the glyphs of a fallback font may reach past
    // the line box, and finding out would cost more than the rows it saves.
    places.top = inside.top();
    places.bottom = inside.bottom();
    const QFontMetrics metrics = label.fontMetrics();
    const QRect first = metrics.boundingRect(text.front());
    const QRect last = metrics.boundingRect(text.back());
    places.inkLeft = std::min(origin, origin + first.left());
    places.inkRight =
        std::max(origin + width, places.edges[places.edges.size() - 2] + last.right() + 1);
    return places;
}

// The places of the text a label shows, kept with the label so that a new
// text lays out only itself; found again only while the label still draws
// that text the same way.
class ShownPlaces : public QObject {
public:
    explicit ShownPlaces(QLabel& label) : QObject(&label) {}

    const std::optional<TextPlaces>* find(const QLabel& label) const {
        if (text_ != label.text() || contents_ != label.contentsRect() ||
            alignment_ != label.alignment() || font_ != label.font()) {
            return nullptr;
        }
        return &places_;
    }
    void keep(const QLabel& label, std::optional<TextPlaces> places) {
        text_ = label.text();
        contents_ = label.contentsRect();
        alignment_ = label.alignment();
        font_ = label.font();
        places_ = std::move(places);
    }

private:
    QString text_;
    QRect contents_;
    Qt::Alignment alignment_;
    QFont font_;
    std::optional<TextPlaces> places_;
};

// The parts of the label where `was` and `is` differ: each character that
// changed or moved, where it was and where it is, with the ink past either
// end of a text whose end changed.
QRegion changedArea(const QLabel& label, const TextPlaces& was, const QString& wasText,
                    const TextPlaces& is, const QString& isText) {
    std::vector<std::pair<qreal, qreal>> spans;
    const auto add = [&spans](qreal from, qreal to) { spans.emplace_back(from, to); };
    const auto at = [](const TextPlaces& p, qsizetype i) {
        return p.edges[static_cast<std::size_t>(i)];
    };
    const qsizetype common = std::min(wasText.size(), isText.size());
    const auto kept = [&](qsizetype i) {
        return i >= 0 && i < common && wasText[i] == isText[i] && at(was, i) == at(is, i) &&
               at(was, i + 1) == at(is, i + 1);
    };
    for (qsizetype i = 0; i < wasText.size(); ++i) {
        if (!kept(i)) {
            add(at(was, i), at(was, i + 1));
        }
    }
    for (qsizetype i = 0; i < isText.size(); ++i) {
        if (!kept(i)) {
            add(at(is, i), at(is, i + 1));
        }
    }
    if (spans.empty()) {
        return {};
    }
    // A glyph may reach past its text's first or last place.
    if (!kept(0)) {
        add(was.inkLeft, at(was, 0));
        add(is.inkLeft, at(is, 0));
    }
    if (!kept(wasText.size() - 1) || !kept(isText.size() - 1)) {
        add(at(was, wasText.size()), was.inkRight);
        add(at(is, isText.size()), is.inkRight);
    }
    std::sort(spans.begin(), spans.end());
    const int top = std::min(was.top, is.top);
    const int bottom = std::max(was.bottom, is.bottom);
    QRegion area;
    qreal from = spans.front().first;
    qreal to = spans.front().second;
    const auto flush = [&] {
        const int left = static_cast<int>(std::floor(std::min(from, to))) - kEdge;
        const int right = static_cast<int>(std::ceil(std::max(from, to))) + kEdge;
        area += QRect(QPoint(left, top), QPoint(right, bottom));
    };
    for (const auto& [a, b] : spans) {
        const qreal lo = std::min(a, b);
        const qreal hi = std::max(a, b);
        if (lo > to + 2 * kEdge) {
            flush();
            from = lo;
            to = hi;
        } else {
            to = std::max(to, hi);
        }
    }
    flush();
    return area.intersected(label.rect());
}

} // namespace

void showText(QLabel& label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label.text() == shown) {
        return;
    }
    const QString old = label.text();
    auto* kept = label.findChild<ShownPlaces*>(QString(), Qt::FindDirectChildrenOnly);
    if (!kept) {
        kept = new ShownPlaces(label);
    }
    const std::optional<TextPlaces>* known = kept->find(label);
    const std::optional<TextPlaces> was = known ? *known : textPlaces(label, old);
    std::optional<TextPlaces> is = textPlaces(label, shown);
    if (!was || !is || !label.updatesEnabled()) {
        label.setText(shown);
        kept->keep(label, std::move(is));
        return;
    }
    // A readout's text fills a part of its label, and a new reading changes
    // a few of its characters: only those, as they were and as they are, are
    // drawn again and sent to the screen, not the whole label that QLabel
    // repaints for a new text.
    label.setAttribute(Qt::WA_UpdatesDisabled, true);
    label.setText(shown);
    label.setAttribute(Qt::WA_UpdatesDisabled, false);
    label.update(changedArea(label, *was, old, *is, shown));
    kept->keep(label, std::move(is));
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

void keepWhole(QLabel& label, int leastHeight) {
    label.setWordWrap(true);
    const QString text = label.text();
    if (label.toolTip() != text) {
        label.setToolTip(text);
    }
    if (label.accessibleDescription() != text) {
        label.setAccessibleDescription(text);
    }
    const int height = std::max(leastHeight, label.heightForWidth(label.width()));
    if (label.height() != height) {
        label.resize(label.width(), height);
    }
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

void orderKeysByScreen(QWidget& window, const std::vector<QWidget*>& after) {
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
    for (QWidget* w : after) {
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, w);
        }
        previous = w;
    }
}

} // namespace compass
