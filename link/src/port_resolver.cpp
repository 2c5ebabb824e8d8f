/*
 * Turns a port number into a device path, and that into words for display. resolve() tries the
 * comN entry first and then the device names derived from the number; the first that is not surely
 * absent wins, even if it is dangling or unreadable. describe() resolves afresh on each call and
 * words those outcomes differently.
 */
#include "link/port_resolver.h"

#include "platform/file.h"
#include "platform/utf8_path.h"

#include <cstdlib>
#include <cstring>
#include <system_error>

namespace compass {

namespace fs = std::filesystem;

PortResolver::PortResolver(fs::path portsFolder, fs::path deviceFolder)
    : portsFolder_(std::move(portsFolder)), deviceFolder_(std::move(deviceFolder)) {}

fs::path PortResolver::defaultPortsFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* folder = std::getenv("COMPASS_PORTS"); folder != nullptr && *folder != '\0') {
        return folder;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".config" / "compass" / "ports";
    }
    return {};
}

std::optional<PortDevice> PortResolver::resolve(std::int16_t portNumber) const {
    if (portNumber < 1) {
        return std::nullopt;
    }
    // The entry as it stands; empty when it is surely not there.
    const auto examine = [](const fs::path& path) -> std::optional<PortDevice> {
        platform::FileStatus info;
        if (const std::error_code error =
                platform::pathStatus(path, platform::File::Links::Refuse, info)) {
            // Only this error lets the search go on; another, such as permission denied, returns a
            // device that carries the error and so ends it.
            if (error == std::errc::no_such_file_or_directory) {
                return std::nullopt;
            }
            return PortDevice{path, std::nullopt, error.value()};
        }
        PortDevice device{path, std::nullopt, 0};
        std::error_code error;
        fs::path real = fs::canonical(path, error);
        if (!error) {
            device.realPath = std::move(real);
        } else if (error != std::errc::no_such_file_or_directory) {
            // A missing target is left out here: examineError stays 0 and realPath empty, which
            // describe() shows as an absent device.
            device.examineError = error.value();
        }
        // A dangling entry still names the port: its device is gone, and the
        // number must not silently fall through to another device.
        return device;
    };

    // With an empty folder the path would be a bare com3, looked up in the working directory.
    if (!portsFolder_.empty()) {
        if (auto entry = examine(portsFolder_ / ("com" + std::to_string(portNumber)))) {
            return entry;
        }
    }
    // Port 3 gives index 2, so ttyUSB2, ttyACM2 and ttyS2 are tried in that order.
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
    // Tested before realPath, which is empty after an error too and would make the device look
    // absent.
    if (device->examineError != 0) {
        return platform::utf8Of(device->path) + "（无法查看：" +
               std::strerror(device->examineError) + "）";
    }
    if (!device->realPath) {
        return platform::utf8Of(device->path) + "（设备不存在）";
    }
    if (*device->realPath == device->path) {
        return platform::utf8Of(device->path);
    }
    return platform::utf8Of(device->path) + " → " + platform::utf8Of(*device->realPath);
}

} // namespace compass
