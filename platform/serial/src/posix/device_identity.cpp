#include "link/device_identity.h"

#include "console_common/safe_file.h"

#include <system_error>

namespace compass {

namespace fs = std::filesystem;

namespace {

// More entries than any machine has adapters: a folder that is no by-id
// folder is not read to its end.
constexpr int kMostEntries = 512;
// The parents between a tty's device and its USB device (interface, device).
constexpr int kMostLevels = 6;

// The first line of a small attribute file; empty when it cannot be read.
std::string attribute(const fs::path& file) {
    std::string bytes;
    if (!readWithLimit(file, 256, bytes)) {
        return {};
    }
    if (const auto end = bytes.find_first_of("\r\n"); end != std::string::npos) {
        bytes.resize(end);
    }
    return bytes;
}

std::string byIdName(const fs::path& device, const fs::path& byIdFolder) {
    std::error_code error;
    fs::directory_iterator entries(byIdFolder, error);
    int seen = 0;
    for (; !error && entries != fs::directory_iterator() && seen < kMostEntries;
         entries.increment(error), ++seen) {
        std::error_code resolveError;
        const fs::path target = fs::canonical(entries->path(), resolveError);
        if (!resolveError && target == device) {
            return "by-id:" + entries->path().filename().string();
        }
    }
    return {};
}

std::string usbSerial(const fs::path& device, const fs::path& ttyClassFolder) {
    std::error_code error;
    fs::path node = fs::canonical(ttyClassFolder / device.filename() / "device", error);
    if (error) {
        return {};
    }
    for (int level = 0; level < kMostLevels && node.has_relative_path(); ++level) {
        const std::string serial = attribute(node / "serial");
        if (!serial.empty()) {
            return "usb:" + attribute(node / "idVendor") + ":" + attribute(node / "idProduct") +
                   ":" + serial;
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
