#pragma once

#include "platform/com_ports.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace compass {

// Where the system tells of its serial devices; tests give a fake tree.
struct SystemFolders {
    std::filesystem::path dev = "/dev";
    std::filesystem::path sys = "/sys";
};

// A serial device the system has now, and what identifies it; a text is
// empty where the system says nothing (a built-in port has no USB ids).
struct SystemSerialDevice {
    std::filesystem::path path; // /dev/ttyUSB0; COM5 on Windows
    std::string byIdName;       // its names under /dev/serial/by-id, ", " between two
    std::string vendorId;       // the USB adapter's idVendor, "0403"
    std::string productId;      // idProduct, "6001"
    std::string manufacturer;   // "FTDI"
    std::string product;        // "FT232R USB UART"
    std::string serial;         // "A10KZP3Q"
    // Windows: the n of COMn, the port number that names it there; 0 elsewhere.
    std::int16_t comNumber = 0;

    friend bool operator==(const SystemSerialDevice&, const SystemSerialDevice&) = default;
};

// The serial devices present, by name: every tty of the system's tty class
// that has a device behind it (a USB adapter, a modem, a UART that is
// there), and its node in the device folder. A built-in port that the
// system reserves without hardware behind it (a ttyS of UART type 0) is
// none. On Windows, which names its ports itself, the COM ports it lists
// instead (`folders` are not read). Nothing is opened.
std::vector<SystemSerialDevice> systemSerialDevices(const SystemFolders& folders = {});

// A COM port as the device list shows it: the USB ids from its hardware id,
// the serial number from its instance id where the adapter has one.
SystemSerialDevice comPortDevice(const platform::ComPort& port);

// The first line of a small attribute file of /sys; empty when it cannot be read.
std::string sysAttribute(const std::filesystem::path& file);

} // namespace compass
