// compass20's traffic view and device list against compass-sim: the views
// are the same as compass25's, joined to this window.
#include "../drive_c_folder.h"
#include "compass20/window/console20_window.h"
#include "platform/serial/serial_port.h"
#include "scoped_environment.h"
#include "simulator_process.h"
#include "window_helpers.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace compass {

using namespace compass::compass20;
namespace {

using testing::pumpEvents;
constexpr std::chrono::milliseconds kPatience{15000};

TEST(Compass20LineViews, F4ShowsTheFramesAndTheDeviceListTypesTheNumber) {
    testing::DriveCFolder root;
    testing::TestFolder ports;
    const testing::ScopedEnvironment portsSetting("COMPASS_PORTS", ports.path().string());
    testing::SimulatorProcess sim(COMPASS_SIM_PATH, ports.path(),
                                  {"--protocol", "20", "--fps", "20"}, 3);
    ASSERT_TRUE(sim.ready());
    SerialPort port{PortResolver(ports.path())};
    Console20 console(port, root.folders(), [] { return LocalDateTime{2012, 5, 3, 9, 5, 0}; });
    Console20Window form(console);
    form.start();
    form.show();

    DeviceListWindow& devices = form.lineViews().deviceListWindow();
    devices.toggle();
    QTableWidget& table = *devices.table();
    // The machine's own devices may come before the simulator's com3.
    int simRow = -1;
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.item(r, 1)->text().endsWith(QStringLiteral(" (com3)"))) {
            simRow = r;
        }
    }
    ASSERT_GE(simRow, 0);
    ASSERT_EQ(table.item(simRow, 0)->text().toStdString(), "3");
    table.setCurrentCell(simRow, 0);
    testing::pressEnter(table);
    EXPECT_EQ(form.control<QLineEdit>(Control::PortNumber)->text().toStdString(), "3");

    for (QShortcut* key : form.findChildren<QShortcut*>()) {
        if (key->key() == QKeySequence(Qt::Key_F4)) {
            emit key->activated();
        }
    }
    TrafficWindow& traffic = form.lineViews().trafficWindow();
    ASSERT_TRUE(traffic.isVisible());
    auto* portButton = form.control<QPushButton>(Control::PortButton);
    portButton->click();
    ASSERT_EQ(portButton->text().toStdString(), "关闭串口");
    QAbstractItemModel& rows = *traffic.list()->model();
    // A good frame's line. Not the last line as such: on a busy machine the
    // system may hand the reader a frame sent byte by byte in two reads.
    std::string line;
    ASSERT_TRUE(pumpEvents(
        [&] {
            for (int r = 0; r < rows.rowCount() && line.empty(); ++r) {
                const std::string shown = rows.index(r, 0).data().toString().toStdString();
                if (shown.substr(12, 14) == "  正确      ") {
                    line = shown;
                }
            }
            return !line.empty();
        },
        kPatience))
        << sim.output();
    EXPECT_EQ(line.size(), 26u + 20 * 3 - 1) << "a frame of 20 bytes: " << line;
    ASSERT_TRUE(pumpEvents(
        [&] { return table.item(simRow, 5)->text() == QStringLiteral("已打开"); }, kPatience));
}

} // namespace
} // namespace compass
