/*
 * Runs DeviceList against a made-up /dev, /sys and ports folder and checks the rows as the user
 * would read them. The tests cover how numbers are shared out, what counts as a change between
 * refreshes, and folders that do not exist.
 */
#include "device_list/device_list.h"
#include "fake_system.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass::testing {
namespace {

// Goes through deviceRowTexts(), so a comparison covers both the rows' order and the text of each
// column.
std::vector<std::vector<std::string>> shown(const DeviceList& list) {
    std::vector<std::vector<std::string>> rows;
    for (const DeviceRow& row : list.rows()) {
        const DeviceRowTexts t = deviceRowTexts(row);
        rows.push_back({t.numbers, t.device, t.byId, t.usb, t.serial, t.state});
    }
    return rows;
}

TEST(DeviceList, EachDevicePresentWithTheNumbersThatNameIt) {
    const FakeSystem system;
    DeviceList list(system.ports(), system.folders());
    EXPECT_TRUE(list.refresh(std::int16_t{5}));
    const std::string dev = system.dev().string();
    // ttyUSB1 has 2 from the numbering rule (1 + 1) and 5 from its com5 entry, and is open through
    // the latter. com7 leads to no device and gets no row.
    const std::vector<std::vector<std::string>> expected = {
        {"1", dev + "/ttyUSB0", FakeSystem::kById0, "0403:6001 FTDI FT232R USB UART", "A10KZP3Q",
         ""},
        {"2, 5", dev + "/ttyUSB1 (com5)", "", "0403:6015 FTDI FT230X Basic UART", "D30B", "已打开"},
        {"3", dev + "/pts/3 (com3)", "", "", "", ""},
        // Port 1 is ttyUSB0's: the numbering rule gives these none.
        {"-", dev + "/ttyACM0", "", "2341:0043", "", ""},
        {"-", dev + "/ttyS0", "", "", "", ""},
    };
    EXPECT_EQ(shown(list), expected);

    EXPECT_EQ(list.pick(0), "1");
    // The lowest number is picked, though the port is open as 5.
    EXPECT_EQ(list.pick(1), "2");
    EXPECT_EQ(list.pick(2), "3");
    EXPECT_EQ(list.pick(3), std::nullopt);
    EXPECT_EQ(list.pick(99), std::nullopt);
}

TEST(DeviceList, FollowsDevicesComingAndGoingAndThePortOpened) {
    FakeSystem system;
    DeviceList list(system.ports(), system.folders());
    ASSERT_TRUE(list.refresh(std::nullopt));
    EXPECT_FALSE(list.refresh(std::nullopt)) << "nothing changed";
    // The devices are the same; only the open mark on the com3 row differs.
    EXPECT_TRUE(list.refresh(std::int16_t{3}));
    EXPECT_TRUE(list.rows()[2].open);

    system.unplug("ttyUSB0");
    ASSERT_TRUE(list.refresh(std::int16_t{3}));
    // Port 1 now names the modem; the UART still has none.
    const std::string dev = system.dev().string();
    // With ttyUSB0 gone, ttyACM0 takes number 1 and moves from the fourth row to the first.
    ASSERT_EQ(list.rows().size(), 4u);
    EXPECT_EQ(deviceRowTexts(list.rows()[0]).device, dev + "/ttyACM0");
    EXPECT_EQ(list.pick(0), "1");
    EXPECT_EQ(deviceRowTexts(list.rows()[3]).numbers, "-");
    EXPECT_EQ(deviceRowTexts(list.rows()[3]).device, dev + "/ttyS0");
}

TEST(DeviceList, NoFoldersNoDevices) {
    const TestFolder empty;
    DeviceList list(empty.path() / "ports", {empty.path() / "dev", empty.path() / "sys"});
    // No rows before and none after, so this is no change.
    EXPECT_FALSE(list.refresh(std::nullopt));
    EXPECT_TRUE(list.rows().empty());
    EXPECT_EQ(list.pick(0), std::nullopt);
}

} // namespace
} // namespace compass::testing
