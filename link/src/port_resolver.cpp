/*
 * Maps a port number to a device: first the entry comN in the ports folder, then ttyUSB, ttyACM
 * and ttyS with index N-1 in the device folder. Port 1 is thus com1, or else ttyUSB0, ttyACM0 or
 * ttyS0. The first entry not known to be missing ends the search, even if its device cannot be
 * reached.
 */
#include "link/port_resolver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <system_error>

namespace compass {

namespace fs = std::filesystem;

PortResolver::PortResolver(fs::path portsFolder, fs::path deviceFolder)
    : portsFolder_(std::move(portsFolder)), deviceFolder_(std::move(deviceFolder)) {}

fs::path PortResolver::defaultPortsFolder() {
    // A variable set to an empty text counts as not set.
    if (const char* folder = std::getenv("COMPASS_PORTS"); folder != nullptr && *folder != '\0') {
        return folder;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".config" / "compass" / "ports";
    }
    // With an empty folder, resolve() skips the comN entries and goes straight to the device
    // names.
    return {};
}

std::optional<PortDevice> PortResolver::resolve(std::int16_t portNumber) const {
    if (portNumber < 1) {
        return std::nullopt;
    }
    // The entry as it stands; empty when it is surely not there.
    const auto examine = [](const fs::path& path) -> std::optional<PortDevice> {
        struct stat info {};
        // lstat looks at the entry itself, so a dangling link is found here; canonical() below is
        // what follows it.
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return std::nullopt;
            }
            // Any other error, such as a folder the user may not search, leaves open whether the
            // entry exists. It is returned with its reason, so that no other device takes the
            // number.
            return PortDevice{path, std::nullopt, errno};
        }
        PortDevice device{path, std::nullopt, 0};
        std::error_code error;
        fs::path real = fs::canonical(path, error);
        if (!error) {
            device.realPath = std::move(real);
        } else if (error != std::errc::no_such_file_or_directory) {
            device.examineError = error.value();
        }
        // A dangling entry still names the port: its device is gone, and the
        // number must not silently fall through to another device.
        return device;
    };

    if (!portsFolder_.empty()) {
        if (auto entry = examine(portsFolder_ / ("com" + std::to_string(portNumber)))) {
            return entry;
        }
    }
    const std::string index = std::to_string(portNumber - 1);
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        if (auto candidate = examine(deviceFolder_ / (prefix + index))) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string PortResolver::describe(std::int16_t portNumber) const {
    const auto device = resolve(portNumber);
    if (!device) {
        return {};
    }
    // Comes before the realPath check, since realPath is empty in this case too and the reason
    // would be lost.
    if (device->examineError != 0) {
        return device->path.string() + "（无法查看：" + std::strerror(device->examineError) + "）";
    }
    if (!device->realPath) {
        return device->path.string() + "（设备不存在）";
    }
    if (*device->realPath == device->path) {
        return device->path.string();
    }
    return device->path.string() + " → " + device->realPath->string();
}

} // namespace compass
