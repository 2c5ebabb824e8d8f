#include "link/serial_devices.h"

#include "platform/utf8_path.h"

#include <cctype>

namespace compass {

namespace {

// The four hex digits after `key` ("VID_") in a hardware id, in the lower
// case /sys gives them; empty when there are none.
std::string usbId(std::string_view id, std::string_view key) {
    const std::size_t at = id.find(key);
    if (at == std::string_view::npos || id.size() < at + key.size() + 4) {
        return {};
    }
    std::string digits(id.substr(at + key.size(), 4));
    for (char& c : digits) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            return {};
        }
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return digits;
}

} // namespace

SystemSerialDevice comPortDevice(const platform::ComPort& port) {
    SystemSerialDevice device;
    device.path = platform::pathFromUtf8(port.name);
    const std::string upper = [&] {
        std::string name = port.name;
        for (char& c : name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return name;
    }();
    if (upper.starts_with("COM") && upper.size() > 3 && upper.size() <= 8 &&
        upper.find_first_not_of("0123456789", 3) == std::string::npos && upper[3] != '0') {
        const long number = std::stol(upper.substr(3));
        if (number <= 32767) {
            device.comNumber = static_cast<std::int16_t>(number);
        }
    }
    device.manufacturer = port.manufacturer;
    device.product = port.friendlyName;
    // A USB device's ids are in its hardware id, whatever bus driver names it
    // (USB\VID_0403&PID_6001, FTDIBUS\COMPORT&VID_0403&PID_6001).
    device.vendorId = usbId(port.hardwareId, "VID_");
    device.productId = device.vendorId.empty() ? std::string() : usbId(port.hardwareId, "PID_");
    if (device.productId.empty()) {
        device.vendorId.clear();
    }
    // USB\VID_0403&PID_6001\A50285BI: the last part is the adapter's serial
    // number, unless Windows made one up for an adapter without (it has '&').
    if (port.instanceId.starts_with("USB\\")) {
        const std::size_t last = port.instanceId.rfind('\\');
        const std::string serial = port.instanceId.substr(last + 1);
        if (last > 4 && serial.find('&') == std::string::npos) {
            device.serial = serial;
        }
    }
    return device;
}

} // namespace compass
