#pragma once

#include <filesystem>
#include <string>

namespace compass {

// What tells a serial device from another one that takes its name after it
// went away: its name under /dev/serial/by-id (which holds the adapter's
// serial number and the port of a multi-port one), otherwise the USB serial
// number of the device above it in /sys. Empty for a device without one (a
// built-in port, a pseudo-terminal, an adapter without a serial number).
// `device` is a real path, links followed. The folders are parameters so
// that a test can stand in for the system's.
std::string deviceIdentity(const std::filesystem::path& device,
                           const std::filesystem::path& byIdFolder = "/dev/serial/by-id",
                           const std::filesystem::path& ttyClassFolder = "/sys/class/tty");

} // namespace compass
