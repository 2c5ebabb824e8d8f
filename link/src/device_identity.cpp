/*
 * Builds a text that tells one serial adapter from another: its by-id name, or failing that its
 * USB ids and serial number from sysfs. The result is empty when neither can be found.
 */
#include "link/device_identity.h"

#include "link/serial_devices.h"

#include <system_error>

namespace compass {

namespace fs = std::filesystem;

namespace {

// The parents between a tty's device and its USB device (interface, device).
constexpr int kMostLevels = 6;

std::string byIdName(const fs::path& device, const fs::path& byIdFolder) {
    std::string name = byIdNameOf(device, byIdFolder);
    return name.empty() ? name : "by-id:" + name;
}

std::string usbSerial(const fs::path& device, const fs::path& ttyClassFolder) {
    std::error_code error;
    // Resolving the link first makes the climb below follow the real device tree instead of the
    // tty class folder.
    fs::path node = fs::canonical(ttyClassFolder / device.filename() / "device", error);
    if (error) {
        return {};
    }
    for (int level = 0; level < kMostLevels && node.has_relative_path(); ++level) {
        // The ids come from the same folder as the serial number, so they describe one device, as
        // in usb:0403:6001:A10KZP3Q.
        const std::string serial = sysAttribute(node / "serial");
        if (!serial.empty()) {
            return "usb:" + sysAttribute(node / "idVendor") + ":" +
                   sysAttribute(node / "idProduct") + ":" + serial;
        }
        node = node.parent_path();
    }
    return {};
}

} // namespace

std::string deviceIdentity(const fs::path& device, const fs::path& byIdFolder,
                           const fs::path& ttyClassFolder) {
    if (std::string name = byIdName(device, byIdFolder); !name.empty()) {
        return name;
    }
    return usbSerial(device, ttyClassFolder);
}

} // namespace compass
