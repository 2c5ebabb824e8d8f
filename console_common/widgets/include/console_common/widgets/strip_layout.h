#pragma once

#include <QFont>
#include <QLayout>
#include <QList>
#include <QMargins>
#include <QString>
#include <optional>
#include <utility>

class QLabel;

namespace compass {

// The health strip's layout: its pieces in rows, each text whole. The left
// pieces go from the left edge in order, the right ones against the right
// edge after them; a piece that does not fit beside the others starts the
// next row, and a text wider than a whole row wraps within it. Texts take
// the height they need, the others their own; a row is never lower than
// `rowHeight`.
class StripLayout final : public QLayout {
public:
    enum class Side { Left, Right };

    explicit StripLayout(QWidget* parent, int rowHeight);
    ~StripLayout() override;

    // A label added here wraps its text when it must.
    void addPiece(QWidget* piece, Side side);

    void setRowHeight(int height);

    // The width a label's text takes on one line, its margins included.
    static int oneLineWidth(const QLabel& label);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // A label's size in a row of `room`, with all that it was measured from.
    struct Measure {
        QString text;
        QFont font;
        QMargins contentsMargins;
        int margin;
        int indent;
        int frameWidth;
        Qt::Alignment alignment;
        bool wordWrap;
        int room;
        bool operator==(const Measure&) const = default;
    };
    struct Piece {
        QLayoutItem* item;
        Side side;
        // The label's last size; none for a piece that is no label.
        mutable std::optional<std::pair<Measure, QSize>> measured;
    };
    // Lays the pieces out in `rect` (placing them when `place`) and returns
    // the height taken.
    int arrange(const QRect& rect, bool place) const;
    static QSize labelSize(const Piece& piece, const QLabel& label, int room);

    QList<Piece> pieces_;
    int rowHeight_;
};

} // namespace compass
