/*
 * Drives a TrafficWindow over a real TrafficLog and reads the outcome from the list's model, the
 * status text, the clipboard and grabbed pixels. Each test opens the window with toggle(), which
 * draws at once. Lines added after that reach the rows only through follow(), which two of the
 * tests call again and again while events are pumped, because a draw may be put off by the
 * interval.
 */
#include "event_wait.h"
#include "traffic_view/widgets/traffic_window.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <cstdlib>
#include <gtest/gtest.h>

namespace compass {
namespace {

// One line of each kind, as a bench sees them when the rate is wrong for a
// moment, then commands and good frames again.
void benchMorning(TrafficLog& log) {
    const ByteBuffer good{0x00, 0x00, 0x00, 0x01, 0x00, 0x8C, 0xCD, 0x80, 0x00,
                          0x00, 0x00, 0x00, 0x23, 0x0C, 0xCD, 0x00, 0x00, 0x14,
                          0x7B, 0x00, 0x00, 0x11, 0xB2, 0x19, 0xF6};
    // 09:41:07.125 in milliseconds of the day, 34,867,125. Each line comes 47 ms after the one
    // before, so the twelfth is at 09:41:07.642.
    TimeOfDayMs at = 9 * 3'600'000 + 41 * 60'000 + 7'125;
    const auto add = [&](TrafficKind kind, ByteBuffer bytes) {
        log.add(TrafficLine{at, kind, std::move(bytes)});
        at += 47;
    };
    add(TrafficKind::Sent, {0x77, 0x04, 0x00, 0x01, 0x14, 0x61});
    for (int i = 0; i < 3; ++i) {
        add(TrafficKind::Good, good);
    }
    add(TrafficKind::WrongLength, {0xF8, 0x00, 0x80, 0xFE, 0x07, 0x00, 0x18, 0xE0});
    ByteBuffer damaged = good;
    // Turns the last byte from 0xF6 into 0xAC, so this frame differs from the good one in that
    // byte alone.
    damaged[24] ^= 0x5A;
    add(TrafficKind::BadChecksum, damaged);
    ByteBuffer full = good;
    // Two bytes, high one first, in hundredths of a degree: 0x8CA0 is 36,000, where the good
    // frame's 0x11B2 is 4,530, or 45.30 degrees.
    full[21] = 0x8C; // 360.00 degrees
    full[22] = 0xA0;
    add(TrafficKind::Suspect, full);
    add(TrafficKind::Sent, {0x77, 0x04, 0x00, 0x01, 0x03, 0x76});
    for (int i = 0; i < 4; ++i) {
        add(TrafficKind::Good, good);
    }
}

// Counts the pixels for which `near` holds.
template <typename Near> int pixelsWhere(const QImage& image, Near near) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += near(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return n;
}

TEST(TrafficWindow, EachKindInItsColourTheBytesLinedUpTheNewestShown) {
    QWidget main;
    main.setGeometry(0, 0, 400, 300);
    main.show();
    TrafficLog log;
    benchMorning(log);
    TrafficWindow window(log, main, nullptr);
    // Opening draws at once, so the rows and the status can be checked without pumping events.
    window.toggle();
    ASSERT_TRUE(window.isVisible());
    EXPECT_FALSE(window.frameGeometry().intersects(main.frameGeometry()));
    EXPECT_EQ(window.list()->model()->rowCount(), 12);
    EXPECT_EQ(window.status()->text().toStdString(), "12 行");

    // Antialiased text blends into the white: told by which part dominates.
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const QByteArray dir = qgetenv("COMPASS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        shot.save(QString::fromLocal8Bit(dir) + "/traffic-view.png");
    }
    // The error colour C0 00 00 passes with a red lead of 192 and green equal to blue, which
    // blending into white leaves equal. The brown A0 50 00 fails: its green is 80 above its blue.
    const auto red = [](QRgb c) {
        return qRed(c) - qGreen(c) > 0x50 && std::abs(qGreen(c) - qBlue(c)) < 0x20;
    };
    const auto blue = [](QRgb c) { return qBlue(c) - qRed(c) > 0x50; };
    // Here green must stand clear of blue, which the brown does by 80 and the pure red by 0, so
    // the errors cannot pass for the suspect frame.
    const auto brown = [](QRgb c) {
        return qRed(c) - qBlue(c) > 0x50 && qGreen(c) - qBlue(c) > 0x20;
    };
    EXPECT_GT(pixelsWhere(shot, red), 0) << "the errors in red";
    EXPECT_GT(pixelsWhere(shot, blue), 0) << "the commands in blue";
    EXPECT_GT(pixelsWhere(shot, brown), 0) << "the suspect frame in brown";

    // A 25-byte frame is shown whole at the window's width.
    QListView& list = *window.list();
    // Row 1 is the first good frame; row 0 is the command sent before it.
    const QRect firstGood = list.visualRect(list.model()->index(1, 0));
    const QFontMetrics metrics(list.font());
    EXPECT_GE(list.viewport()->width(),
              metrics.horizontalAdvance(list.model()->index(1, 0).data().toString()))
        << firstGood.width();
}

TEST(TrafficWindow, FollowsTheLinesAsTheyComeAndGo) {
    QWidget main;
    main.show();
    TrafficLog log([](LineClock::time_point) { return TimeOfDayMs{0}; });
    TrafficWindow window(log, main, nullptr);
    window.toggle();
    const auto rows = [&] { return window.list()->model()->rowCount(); };
    const auto lastRow = [&] {
        return window.list()->model()->index(rows() - 1, 0).data().toString().toStdString();
    };
    // Filling up, past the bound between two draws, and more than the bound.
    int added = 0;
    // The total goes 4,000, 8,000, 12,000, 23,000, 23,001. The third step removes 2,000 rows and
    // inserts 4,000; the fourth replaces every line shown, so the model resets; the last removes
    // one row and inserts one.
    for (const int count : {4'000, 4'000, 4'000, 11'000, 1}) {
        for (int i = 0; i < count; ++i, ++added) {
            log.add(TrafficLine{0, TrafficKind::Sent,
                                ByteBuffer{static_cast<std::uint8_t>(added >> 8),
                                           static_cast<std::uint8_t>(added)}});
        }
        ASSERT_TRUE(testing::pumpEvents(
            [&] {
                // Called inside the condition because a call within 500 ms of the last draw only
                // arms the timer.
                window.follow();
                // Once the log is full the row count no longer changes, so the last row's text has
                // to tell that the new lines are in.
                return rows() == static_cast<int>(log.size()) &&
                       lastRow() == trafficLineText(log.line(log.size() - 1));
            },
            std::chrono::seconds(15)))
            << count;
    }
    EXPECT_EQ(rows(), 10'000);
    EXPECT_EQ(lastRow(), trafficLineText(log.line(log.size() - 1)));
    EXPECT_EQ(window.list()->model()->index(0, 0).data().toString().toStdString(),
              trafficLineText(log.line(0)));
}

// Scrolled to the top of a full log, the lines that come before the next
// draw push the oldest out of the log: the rows that showed them keep them
// until that draw, drawn and copied as shown, and the draw shows the log's.
TEST(TrafficWindow, RowsKeepTheirLinesUntilTheNextDraw) {
    QWidget main;
    main.show();
    TrafficLog log;
    // Builds a line from its number alone, so the text expected of a line the log has already
    // dropped can be made again.
    const auto numbered = [](std::size_t n) {
        return TrafficLine{
            static_cast<TimeOfDayMs>(n), TrafficKind::Sent,
            ByteBuffer{static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)}};
    };
    std::size_t added = 0;
    const auto add = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            log.add(numbered(added++));
        }
    };
    add(TrafficLog::kMostLines);
    TrafficWindow window(log, main, nullptr);
    window.toggle();
    QListView& list = *window.list();
    const auto row = [&](int r) {
        return list.model()->index(r, 0).data().toString().toStdString();
    };
    // Takes the bar off its end, so the next draw does not scroll to the newest line.
    list.scrollToTop();
    // More than a screenful, so that every row in sight showed a line now gone.
    constexpr std::size_t kGone = 60;
    add(kGone);
    ASSERT_EQ(log.firstNumber(), kGone);

    // Grabbing paints the rows through the delegate without syncing the model.
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto ink = [](QRgb c) { return qGray(c) < 0x80; };
    int inSight = 0;
    for (int r = 0; list.visualRect(list.model()->index(r, 0)).intersects(list.viewport()->rect());
         ++r) {
        // Keeps the check honest: a row numbered 60 or more would show a line the log still has.
        ASSERT_LT(static_cast<std::size_t>(r), kGone) << "the list is taller than the test";
        EXPECT_EQ(row(r), trafficLineText(numbered(static_cast<std::size_t>(r)))) << r;
        // The lowest row may be only partly in sight, so its rectangle is cut to the viewport
        // before its pixels are counted.
        const QRect rect = list.visualRect(list.model()->index(r, 0)) & list.viewport()->rect();
        EXPECT_GT(pixelsWhere(shot.copy(rect), ink), 0) << "row " << r << " is drawn";
        ++inSight;
    }
    // Fails if the loop above ended early and checked next to nothing.
    EXPECT_GT(inSight, 5);

    // Row 1 is selected before row 0, so the order expected below does not simply repeat the order
    // of selection.
    list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select);
    list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select);
    window.copySelected();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              trafficLineText(numbered(0)) + "\n" + trafficLineText(numbered(1)) + "\n");

    ASSERT_TRUE(testing::pumpEvents(
        [&] {
            window.follow();
            return row(0) == trafficLineText(log.line(0));
        },
        std::chrono::seconds(15)));
    EXPECT_EQ(list.model()->rowCount(), static_cast<int>(TrafficLog::kMostLines));
    EXPECT_EQ(row(0), trafficLineText(numbered(kGone)));
    EXPECT_EQ(row(list.model()->rowCount() - 1), trafficLineText(numbered(added - 1)));
}

} // namespace
} // namespace compass
