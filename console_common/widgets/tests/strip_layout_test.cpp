#include "console_common/widgets/strip_layout.h"

#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace compass {
namespace {

constexpr int kRowHeight = 20;
constexpr int kSideMargin = 6;

class StripLayoutTest : public ::testing::Test {
protected:
    StripLayoutTest() {
        layout = new StripLayout(&strip, kRowHeight);
        layout->addPiece(counts, StripLayout::Side::Left);
        layout->addPiece(notice, StripLayout::Side::Left);
        layout->addPiece(record, StripLayout::Side::Right);
        counts->setText(QString::fromUtf8("正确: 1  错误: 0"));
        notice->setText(QString::fromUtf8("串口已重新连接"));
        record->setText(QString::fromUtf8("记录: 罗盘.txt  1 行"));
    }

    // The strip as wide as `width` and as high as its pieces need there.
    void layOut(int width) {
        strip.resize(width, layout->heightForWidth(width));
        layout->setGeometry(strip.rect());
    }

    // The size the label takes in a row of `room`, measured afresh.
    static QSize wanted(const QLabel& label, int room) {
        const int width = std::min(StripLayout::oneLineWidth(label), room);
        return {width, label.heightForWidth(width)};
    }

    QWidget strip;
    StripLayout* layout = nullptr;
    QLabel* counts = new QLabel(&strip);
    QLabel* notice = new QLabel(&strip);
    QLabel* record = new QLabel(&strip);
};

// The strip is laid out anew on every new count, again and again with the
// same texts between: whatever a label's size comes from that changed, its
// text, its font or the room of its row, it is placed at its new size.
TEST_F(StripLayoutTest, ALabelTakesTheSizeOfItsTextFontAndRoomAsTheyAreNow) {
    const int width = 900;
    const int room = width - 2 * kSideMargin;
    layOut(width);
    layOut(width);
    EXPECT_EQ(strip.height(), kRowHeight);
    for (const QLabel* label : {counts, notice, record}) {
        EXPECT_EQ(label->size(), wanted(*label, room)) << label->text().toStdString();
    }
    EXPECT_EQ(counts->x(), kSideMargin);
    EXPECT_EQ(record->geometry().right() + 1, width - kSideMargin);

    // A longer count: wider, and the piece after it moves right.
    const int noticeWas = notice->x();
    counts->setText(QString::fromUtf8("正确: 1000000  错误: 0  不可信: 3"));
    layOut(width);
    EXPECT_EQ(counts->size(), wanted(*counts, room));
    EXPECT_GT(notice->x(), noticeWas);

    // A longer record line on the right: it grows leftwards from the edge.
    const int recordWas = record->x();
    record->setText(QString::fromUtf8("记录: 罗盘.txt  1000000 行"));
    layOut(width);
    EXPECT_EQ(record->size(), wanted(*record, room));
    EXPECT_LT(record->x(), recordWas);
    EXPECT_EQ(record->geometry().right() + 1, width - kSideMargin);

    // The same text in a larger font.
    const QSize countsWas = counts->size();
    QFont larger = counts->font();
    larger.setPixelSize(QFontInfo(larger).pixelSize() * 2);
    counts->setFont(larger);
    layOut(width);
    EXPECT_EQ(counts->size(), wanted(*counts, room));
    EXPECT_GT(counts->width(), countsWas.width());
    EXPECT_GT(counts->height(), countsWas.height());

    // The same texts in a row too narrow for the notice: it wraps in a row
    // of its own, and the strip takes the rows.
    const int narrow = StripLayout::oneLineWidth(*notice) / 2 + 2 * kSideMargin;
    layOut(narrow);
    EXPECT_EQ(notice->size(), wanted(*notice, narrow - 2 * kSideMargin));
    EXPECT_GT(notice->height(), wanted(*notice, room).height()) << "wrapped";
    EXPECT_GT(strip.height(), 3 * kRowHeight);

    // Wide again, one row again.
    layOut(width);
    for (const QLabel* label : {counts, notice, record}) {
        EXPECT_EQ(label->size(), wanted(*label, room)) << label->text().toStdString();
    }
    EXPECT_LT(notice->y(), counts->geometry().bottom()) << "beside the count";
}

} // namespace
} // namespace compass
