#pragma once

#include "link/same_device.h"

#include <filesystem>
#include <string>
#include <vector>

namespace compass {

// Where the system keeps what device_facts reads; a test stands in its own tree.
struct DeviceFolders {
    std::filesystem::path byId = "/dev/serial/by-id";
    std::filesystem::path ttyClass = "/sys/class/tty";
    std::filesystem::path processes = "/proc";
};

// Every call of the system that the same-device rule needs, and nothing
// else: the rule itself (same_device.h) works on what these return.

// The node's number and kind (stat), the by-id links that lead to it and the
// USB serial number of its adapter in /sys. `device` is a real path, links
// followed; a missing device gives facts of no character device.
DeviceFacts deviceFacts(const std::filesystem::path& device, const DeviceFolders& folders = {});

// The same, for the node an open descriptor holds (fstat), so that what was
// judged is what was opened.
DeviceFacts openDeviceFacts(int descriptor, const std::filesystem::path& device,
                            const DeviceFolders& folders = {});

// The parts of deviceFacts that read folders, for a test's stand-in tree:
// the by-id names whose links lead to `device`, and the USB serial number
// above its tty in the tty class folder.
std::vector<std::string> byIdNamesOf(const std::filesystem::path& device,
                                     const std::filesystem::path& byIdFolder);
std::string usbSerialOf(const std::filesystem::path& device,
                        const std::filesystem::path& ttyClassFolder);

// Who else uses the pseudo-terminal slave open on `descriptor`: whether it is
// a session's controlling terminal, and whether a process other than this
// one holds it without holding its master. Processes whose descriptors this
// user may not look at are not counted.
TerminalUse terminalUse(int descriptor, const DeviceFolders& folders = {});

} // namespace compass
