#pragma once

#include <string>
#include <vector>

namespace compass::platform {

// A COM port as Windows lists it; a text is empty where the system says
// nothing (a port without a device of the set-up API, as under Wine).
struct ComPort {
    std::string name;         // "COM5"
    std::string friendlyName; // "USB Serial Port (COM5)"
    std::string manufacturer; // "FTDI"
    std::string hardwareId;   // the first of the device's: "USB\VID_0403&PID_6001&REV_0600"
    std::string instanceId;   // "USB\VID_0403&PID_6001\A50285BI"

    friend bool operator==(const ComPort&, const ComPort&) = default;
};

// Windows only: the COM ports of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, COM2
// before COM10, each with what the set-up API tells of its device. Nothing
// is opened. (POSIX systems keep no such list: their serial devices are read
// from /dev and /sys.)
std::vector<ComPort> comPorts();

} // namespace compass::platform
