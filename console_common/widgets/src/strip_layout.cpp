#include "console_common/widgets/strip_layout.h"

#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace compass {

namespace {

constexpr int kSideMargin = 6;
constexpr int kSpacing = 18;
// Above and below a text, as on a row of one line.
constexpr int kTextPadding = 4;

QLabel* labelOf(const QLayoutItem& item) {
    return qobject_cast<QLabel*>(item.widget());
}

// A widget's item asks a label for its size hints before it moves it, and a
// label with a new text measures those anew, several text layouts each: a
// piece already where it goes is left alone.
void placeAt(QLayoutItem& item, const QRect& rect) {
    if (item.geometry() != rect) {
        item.setGeometry(rect);
    }
}

} // namespace

StripLayout::StripLayout(QWidget* parent, int rowHeight) : QLayout(parent), rowHeight_(rowHeight) {
    setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    setSpacing(kSpacing);
}

StripLayout::~StripLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void StripLayout::addPiece(QWidget* piece, Side side) {
    if (auto* label = qobject_cast<QLabel*>(piece)) {
        label->setWordWrap(true);
    }
    addChildWidget(piece);
    pieces_.append({new QWidgetItem(piece), side, {}});
    invalidate();
}

void StripLayout::setRowHeight(int height) {
    rowHeight_ = height;
    invalidate();
}

int StripLayout::oneLineWidth(const QLabel& label) {
    const QMargins margins = label.contentsMargins();
    // Wide enough that only a line end in the text breaks it.
    const QRect text = label.fontMetrics().boundingRect(
        QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
        label.text());
    return text.width() + 2 * label.margin() + margins.left() + margins.right();
}

void StripLayout::addItem(QLayoutItem* item) {
    pieces_.append({item, Side::Left, {}});
}

QLayoutItem* StripLayout::itemAt(int index) const {
    return index >= 0 && index < pieces_.size() ? pieces_[index].item : nullptr;
}

QLayoutItem* StripLayout::takeAt(int index) {
    return index >= 0 && index < pieces_.size() ? pieces_.takeAt(index).item : nullptr;
}

int StripLayout::count() const {
    return static_cast<int>(pieces_.size());
}

QSize StripLayout::sizeHint() const {
    int width = 0;
    for (const Piece& piece : pieces_) {
        if (!piece.item->isEmpty()) {
            const QLabel* label = labelOf(*piece.item);
            width += (width > 0 ? spacing() : 0) +
                     (label ? oneLineWidth(*label) : piece.item->sizeHint().width());
        }
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), rowHeight_};
}

QSize StripLayout::minimumSize() const {
    return {0, rowHeight_};
}

int StripLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void StripLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// The strip is laid out again on every new count, three times over (its
// height, its places, the layout request), and each text measured anew
// cost the window thread a tenth of its time: a label is measured again
// only when something its size comes from has changed.
QSize StripLayout::labelSize(const Piece& piece, const QLabel& label, int room) {
    Measure now{label.text(),      label.font(),     label.contentsMargins(),
                label.margin(),    label.indent(),   label.frameWidth(),
                label.alignment(), label.wordWrap(), room};
    if (!piece.measured || piece.measured->first != now) {
        const int width = std::min(oneLineWidth(label), room);
        piece.measured.emplace(std::move(now), QSize(width, label.heightForWidth(width)));
    }
    return piece.measured->second;
}

int StripLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int room = std::max(1, area.width());
    struct Placed {
        QLayoutItem* item;
        Side side;
        QSize size;
    };
    std::vector<Placed> row;
    int top = area.top();
    int used = 0; // the row's pieces and the spacing between them
    const auto endRow = [&] {
        if (row.empty()) {
            return;
        }
        int height = rowHeight_;
        for (const Placed& p : row) {
            const int padding = labelOf(*p.item) ? 2 * kTextPadding : 0;
            height = std::max(height, p.size.height() + padding);
        }
        if (place) {
            int left = area.left();
            int right = area.right() + 1;
            // The right side keeps its order, from its first piece to the edge.
            std::vector<const Placed*> rightSide;
            for (const Placed& p : row) {
                if (p.side == Side::Left) {
                    placeAt(*p.item,
                            QRect(QPoint(left, top + (height - p.size.height()) / 2), p.size));
                    left += p.size.width() + spacing();
                } else {
                    rightSide.push_back(&p);
                }
            }
            for (auto it = rightSide.rbegin(); it != rightSide.rend(); ++it) {
                const Placed& p = **it;
                right -= p.size.width();
                placeAt(*p.item,
                        QRect(QPoint(right, top + (height - p.size.height()) / 2), p.size));
                right -= spacing();
            }
        }
        top += height;
        row.clear();
        used = 0;
    };
    for (Side side : {Side::Left, Side::Right}) {
        for (const Piece& piece : pieces_) {
            if (piece.side != side || piece.item->isEmpty()) {
                continue;
            }
            QSize size;
            if (const QLabel* label = labelOf(*piece.item)) {
                size = labelSize(piece, *label, room);
            } else {
                size = piece.item->sizeHint().boundedTo(QSize(room, QWIDGETSIZE_MAX));
            }
            const int needed = (row.empty() ? 0 : spacing()) + size.width();
            if (!row.empty() && used + needed > room) {
                endRow();
            }
            used += (row.empty() ? 0 : spacing()) + size.width();
            row.push_back({piece.item, piece.side, size});
        }
    }
    endRow();
    return std::max(top - area.top(), rowHeight_);
}

} // namespace compass
