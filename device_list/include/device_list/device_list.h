#pragma once

#include "link/serial_devices.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace compass {

// One serial device present, as the device list shows it.
struct DeviceRow {
    // The numbers that name it in this console, lowest first: its comN
    // entries and the number the numbering rule gives it, where no comN
    // entry or earlier device takes that number. Empty when none does.
    std::vector<std::int16_t> numbers;
    std::filesystem::path device;     // the device itself, links followed
    std::vector<std::string> entries; // the comN entries that lead to it
    SystemSerialDevice system;        // what the system tells of it; only the path for a pty
    bool open = false;                // the port is open on one of its numbers

    friend bool operator==(const DeviceRow&, const DeviceRow&) = default;
};

// The texts of a row, column by column.
struct DeviceRowTexts {
    std::string numbers; // "3", "1, 3", "-"
    std::string device;  // "/dev/ttyUSB0", "/dev/pts/4 (com1)"
    std::string byId;
    std::string usb; // "0403:6001 FTDI FT232R USB UART"
    std::string serial;
    std::string state; // "已打开" on the open one
};

DeviceRowTexts deviceRowTexts(const DeviceRow& row);

// "串口列表" without a display: the serial devices present, each with the
// port numbers that name it, read anew on each refresh.
class DeviceList {
public:
    // `portsFolder` is the console's folder of comN entries.
    DeviceList(std::filesystem::path portsFolder, SystemFolders folders = {});

    // Reads the devices present and marks the one the port is open on;
    // whether the rows changed.
    bool refresh(std::optional<std::int16_t> openNumber);
    const std::vector<DeviceRow>& rows() const { return rows_; }

    // What a pick of `row` types into the port box: its lowest number;
    // empty for a row without one or past the end.
    std::optional<std::string> pick(std::size_t row) const;

private:
    std::filesystem::path portsFolder_;
    SystemFolders folders_;
    std::vector<DeviceRow> rows_;
};

} // namespace compass
