#include "device_list/device_list.h"
#include "link/serial_devices.h"
#include "serial_comm_values.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass {
namespace {

// What Windows tells of a COM port, as the device list's columns show it.
TEST(ComPortDevice, WhatTheSetUpApiTells) {
    struct Case {
        const char* what;
        platform::ComPort port;
        std::int16_t number;
        std::string usb, serial, name;
    };
    const Case cases[] = {
        {"an FTDI adapter with its serial number",
         {"COM5", "USB Serial Port (COM5)", "FTDI", "FTDIBUS\\COMPORT&VID_0403&PID_6001",
          "USB\\VID_0403&PID_6001\\A50285BI"},
         5,
         "0403:6001 FTDI USB Serial Port (COM5)",
         "A50285BI",
         "COM5"},
        {"upper-case hex is written as /sys writes it",
         {"COM12", "Prolific USB-to-Serial Comm Port (COM12)", "Prolific",
          "USB\\VID_067B&PID_2303&REV_0300", "USB\\VID_067B&PID_2303\\5&2C3F1D4&0&2"},
         12,
         "067b:2303 Prolific Prolific USB-to-Serial Comm Port (COM12)",
         "", // Windows made this one up: the adapter has no serial number
         "COM12"},
        {"a built-in port has no USB ids",
         {"COM1", "Communications Port (COM1)", "(Standard port types)", "ACPI\\PNP0501",
          "ACPI\\PNP0501\\0"},
         1,
         "",
         "",
         "COM1"},
        {"a port without a set-up device (Wine's)", {"COM7", "", "", "", ""}, 7, "", "", "COM7"},
        {"half an id is none", {"COM8", "", "", "USB\\VID_0403&PID_60", ""}, 8, "", "", "COM8"},
        // Not a number the port box can give: listed without one.
        {"a name that is no COMn", {"CNCA0", "", "", "", ""}, 0, "", "", "CNCA0"},
        {"COM0", {"COM0", "", "", "", ""}, 0, "", "", "COM0"},
        {"beyond the port numbers", {"COM40000", "", "", "", ""}, 0, "", "", "COM40000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SystemSerialDevice device = comPortDevice(c.port);
        EXPECT_EQ(device.comNumber, c.number);
        DeviceRow row;
        row.device = device.path;
        row.system = device;
        const DeviceRowTexts texts = deviceRowTexts(row);
        EXPECT_EQ(texts.device, c.name);
        EXPECT_EQ(texts.usb, c.usb);
        EXPECT_EQ(texts.serial, c.serial);
        EXPECT_EQ(texts.byId, "");
    }
}

#ifdef _WIN32

// On Windows the device list is the system's list of COM ports, COMn as
// port n, whatever the ports folder holds.
TEST(DeviceList, TheComPortsOfTheSystem) {
    const testing::SerialCommValues values(
        {{L"\\Device\\CompassTest12", L"COM212"}, {L"\\Device\\CompassTest3", L"COM203"}});
    if (!values.ok()) {
        GTEST_SKIP() << "HKLM cannot be written here (Wine's user can)";
    }
    DeviceList list({});
    EXPECT_TRUE(list.refresh(std::int16_t{212}));
    std::vector<std::vector<std::string>> ours;
    for (const DeviceRow& row : list.rows()) {
        const DeviceRowTexts t = deviceRowTexts(row);
        if (t.device.starts_with("COM2")) {
            ours.push_back({t.numbers, t.device, t.state});
        }
    }
    const std::vector<std::vector<std::string>> expected = {{"203", "COM203", ""},
                                                            {"212", "COM212", "已打开"}};
    EXPECT_EQ(ours, expected);
    EXPECT_FALSE(list.refresh(std::int16_t{212})); // nothing changed
}

#endif

} // namespace
} // namespace compass
