/*
 * Drives the device list window through real Qt events over a fake set of devices. One test
 * follows a whole session: open, check the rows and widths, pick by key and by mouse, lose a
 * device, close. The open port and the picked numbers are local variables that the window's
 * callbacks reach by reference, so the test can change the one and read the other while the window
 * runs.
 */
#include "../../tests/fake_system.h"
#include "device_list/widgets/device_list_window.h"
#include "window_helpers.h"

#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace compass::testing {
namespace {

// A double-click on a cell, as the mouse gives it.
void doubleClick(QTableWidget& table, const QModelIndex& index) {
    // visualRect() is in the viewport's coordinates, so the events go to the viewport and not to
    // the table.
    const QPointF at = table.visualRect(index).center();
    const QPointF global = table.viewport()->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // The buttons argument is the state after the event, so a release reports none held.
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &event);
    }
}

TEST(DeviceListWindow, ShowsTheDevicesMarksTheOpenOneAndPicksByEnterAndDoubleClick) {
    FakeSystem system;
    DeviceList list(system.ports(), system.folders());
    QWidget main;
    main.setGeometry(0, 0, 400, 300);
    main.show();
    // Read anew through the callback at each refresh, so a later change here reaches the window.
    std::optional<std::int16_t> open = 5;
    std::vector<std::string> picked;
    DeviceListWindow window(
        list, main, [&] { return open; }, [&](const std::string& n) { picked.push_back(n); });
    window.toggle();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle().toStdString(), "串口列表");
    EXPECT_FALSE(window.frameGeometry().intersects(main.frameGeometry()));
    QTableWidget& table = *window.table();
    ASSERT_EQ(table.rowCount(), 5);
    EXPECT_EQ(table.horizontalHeaderItem(0)->text().toStdString(), "串口号");
    EXPECT_EQ(table.item(1, 5)->text().toStdString(), "已打开");
    EXPECT_TRUE(table.item(1, 1)->font().bold());
    EXPECT_FALSE(table.item(0, 1)->font().bold());
    // Every text whole at the table's width.
    for (int c = 0; c < table.columnCount(); ++c) {
        for (int r = 0; r < table.rowCount(); ++r) {
            const QFontMetrics metrics(table.item(r, c)->font());
            EXPECT_LE(metrics.horizontalAdvance(table.item(r, c)->text()), table.columnWidth(c))
                << r << "," << c;
        }
    }
    // The window grows to show every column, as far as the screen lets it.
    const int screenWidth = window.screen()->availableGeometry().width();
    // Either all columns fit, or the window has already reached the screen's width.
    EXPECT_TRUE(table.horizontalHeader()->length() <= table.viewport()->width() ||
                window.width() >= screenWidth)
        << table.horizontalHeader()->length() << " in " << table.viewport()->width();

    if (const QByteArray dir = qgetenv("COMPASS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        window.grab().toImage().save(QString::fromLocal8Bit(dir) + "/device-list.png");
    }

    // Enter acts on the current cell, so the row is set first. Row 2 gives "3", the double-click
    // on row 0 gives "1", and row 3 adds nothing, which leaves two entries.
    table.setCurrentCell(2, 0);
    pressEnter(table);
    doubleClick(table, table.model()->index(0, 3));
    table.setCurrentCell(3, 0);
    pressEnter(table); // no number: nothing typed
    EXPECT_EQ(picked, (std::vector<std::string>{"3", "1"}));

    // An adapter pulled out, and the port closed: the next look shows it.
    system.unplug("ttyUSB1");
    // Changed before events run again, so the refresh that drops the row also sees the port
    // closed.
    open.reset();
    // The timer fires every second, so five seconds leave room for several refreshes. fill()
    // writes all rows in one call, so once the count is 4 the state texts are new too.
    ASSERT_TRUE(pumpEvents([&] { return table.rowCount() == 4; }, std::chrono::seconds(5)));
    for (int r = 0; r < table.rowCount(); ++r) {
        EXPECT_EQ(table.item(r, 5)->text().toStdString(), "") << r;
    }
    window.toggle();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace compass::testing
