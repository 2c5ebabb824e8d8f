#include "link/port_resolver.h"

#include <array>
#include <cstdlib>
#include <system_error>

namespace compass {

namespace fs = std::filesystem;

PortResolver::PortResolver(fs::path portsFolder, fs::path deviceFolder)
    : portsFolder_(std::move(portsFolder)), deviceFolder_(std::move(deviceFolder)) {}

fs::path PortResolver::defaultPortsFolder() {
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
    std::error_code error;
    const auto withRealPath = [&error](const fs::path& path) {
        PortDevice device{path, std::nullopt};
        fs::path real = fs::canonical(path, error);
        if (!error) {
            device.realPath = std::move(real);
        }
        return device;
    };

    if (!portsFolder_.empty()) {
        const fs::path entry = portsFolder_ / ("com" + std::to_string(portNumber));
        // A dangling entry still names the port: its device is gone, and the
        // number must not silently fall through to another device.
        if (fs::is_symlink(fs::symlink_status(entry, error)) || fs::exists(entry, error)) {
            return withRealPath(entry);
        }
    }

    const std::string index = std::to_string(portNumber - 1);
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        const fs::path candidate = deviceFolder_ / (prefix + index);
        if (fs::exists(candidate, error)) {
            return withRealPath(candidate);
        }
    }
    return std::nullopt;
}

std::string PortResolver::describe(std::int16_t portNumber) const {
    const auto device = resolve(portNumber);
    if (!device) {
        return {};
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
