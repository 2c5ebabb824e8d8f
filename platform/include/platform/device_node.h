#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace compass::platform {

// What the file system says of a node: enough to tell a serial line from a
// file, one device from another, and one open file from another. Used by the
// same-device rule of POSIX systems (a port number names a device node there).
struct DeviceNode {
    bool characterDevice = false;
    unsigned major = 0; // of the device a character or block node names
    unsigned minor = 0;
    std::uint64_t fileSystem = 0; // of the node itself: with the inode, which file it is
    std::uint64_t inode = 0;
};

// The node a path leads to, links followed; none when it cannot be reached.
std::optional<DeviceNode> deviceNodeOf(const std::filesystem::path& path);

// The node an open descriptor holds, so that what is judged is what was opened.
std::optional<DeviceNode> deviceNodeOf(int descriptor);

// Whether the terminal open on `descriptor` may control a session: anything
// but "not a controlling terminal" (ENOTTY) from the session query counts,
// so that a failure to ask never lets a shell's terminal in.
bool mayControlASession(int descriptor);

} // namespace compass::platform
