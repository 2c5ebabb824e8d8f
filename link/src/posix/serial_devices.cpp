#include "link/serial_devices.h"

#include "link/device_facts.h"
#include "platform/safe_file.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <tuple>

// The serial devices of a POSIX system, from its tty class in /sys.
namespace compass {

namespace fs = std::filesystem;

namespace {

// More entries than any machine has ttys: a folder that is no tty class
// folder is not read to its end.
constexpr int kMostEntries = 4096;
// The parents between a tty's device and its USB device (interface, device).
constexpr int kMostLevels = 6;

bool isThere(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The USB device above a tty's device: the first parent that has a vendor id.
void readUsb(const fs::path& ttyClassEntry, SystemSerialDevice& device) {
    std::error_code error;
    fs::path node = fs::canonical(ttyClassEntry / "device", error);
    if (error) {
        return;
    }
    for (int level = 0; level < kMostLevels && node.has_relative_path(); ++level) {
        if (isThere(node / "idVendor")) {
            device.vendorId = sysAttribute(node / "idVendor");
            device.productId = sysAttribute(node / "idProduct");
            device.manufacturer = sysAttribute(node / "manufacturer");
            device.product = sysAttribute(node / "product");
            device.serial = sysAttribute(node / "serial");
            return;
        }
        node = node.parent_path();
    }
}

// ttyUSB10 after ttyUSB9: the name's letters, then its number.
std::tuple<std::string, unsigned long, std::string> sortKey(const fs::path& path) {
    const std::string name = path.filename().string();
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])) != 0) {
        --digits;
    }
    const std::string number = name.substr(digits);
    return {name.substr(0, digits), number.empty() || number.size() > 9 ? 0 : std::stoul(number),
            name};
}

} // namespace

std::string sysAttribute(const fs::path& file) {
    std::string bytes;
    if (!readWithLimit(file, 256, bytes)) {
        return {};
    }
    if (const auto end = bytes.find_first_of("\r\n"); end != std::string::npos) {
        bytes.resize(end);
    }
    return bytes;
}

std::vector<SystemSerialDevice> systemSerialDevices(const SystemFolders& folders) {
    std::vector<SystemSerialDevice> devices;
    const fs::path ttyClass = folders.sys / "class" / "tty";
    std::error_code error;
    fs::directory_iterator entries(ttyClass, error);
    int seen = 0;
    for (; !error && entries != fs::directory_iterator() && seen < kMostEntries;
         entries.increment(error), ++seen) {
        const fs::path entry = entries->path();
        const std::string name = entry.filename().string();
        // A virtual terminal or a pseudo-terminal has no device behind it.
        if (!isThere(entry / "device")) {
            continue;
        }
        if (name.starts_with("ttyS") && sysAttribute(entry / "type") == "0") {
            continue;
        }
        const fs::path node = folders.dev / name;
        if (!isThere(node)) {
            continue;
        }
        SystemSerialDevice device;
        device.path = node;
        std::error_code realError;
        const fs::path real = fs::canonical(node, realError);
        for (const std::string& byId :
             byIdNamesOf(realError ? node : real, folders.dev / "serial" / "by-id")) {
            device.byIdName += (device.byIdName.empty() ? "" : ", ") + byId;
        }
        readUsb(entry, device);
        devices.push_back(std::move(device));
    }
    std::sort(devices.begin(), devices.end(),
              [](const SystemSerialDevice& a, const SystemSerialDevice& b) {
                  return sortKey(a.path) < sortKey(b.path);
              });
    return devices;
}

} // namespace compass
