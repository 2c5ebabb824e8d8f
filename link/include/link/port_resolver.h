#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace compass {

// A device that a port number names.
struct PortDevice {
    std::filesystem::path path; // as named: <ports folder>/com3 or /dev/ttyUSB2
    // Symlinks followed; empty when the entry leads to nothing (a pulled adapter)
    // or could not be examined.
    std::optional<std::filesystem::path> realPath;
    // The system's error when the entry could not be examined (a ports folder
    // the user may not read, a name too long); 0 otherwise.
    int examineError = 0;
};

// How a port number names a serial device: the entry comN of the ports folder
// (a symlink to any serial device, or a device node); otherwise the first that
// exists of ttyUSB{N-1}, ttyACM{N-1} and ttyS{N-1} in the device folder. A
// number below 1 names no device. Only a name that is surely absent passes the
// rule on: an entry that cannot be examined stops it there, so that a number
// never reaches another module's device.
class PortResolver {
public:
    explicit PortResolver(std::filesystem::path portsFolder,
                          std::filesystem::path deviceFolder = "/dev");

    // COMPASS_PORTS when set, otherwise ~/.config/compass/ports; empty when
    // neither can be told.
    static std::filesystem::path defaultPortsFolder();

    std::optional<PortDevice> resolve(std::int16_t portNumber) const;

    // The device in words for the port box's tooltip; empty when none.
    std::string describe(std::int16_t portNumber) const;

    const std::filesystem::path& portsFolder() const { return portsFolder_; }

private:
    std::filesystem::path portsFolder_;
    std::filesystem::path deviceFolder_;
};

} // namespace compass
