/*
 * Identifies what lies behind a path or an open descriptor by its device numbers, file system and
 * inode.
 */
#include "platform/device_node.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace compass::platform {

namespace {

DeviceNode nodeOf(const struct stat& info) {
    DeviceNode node;
    node.characterDevice = S_ISCHR(info.st_mode);
    node.major = ::major(info.st_rdev);
    node.minor = ::minor(info.st_rdev);
    node.fileSystem = static_cast<std::uint64_t>(info.st_dev);
    node.inode = static_cast<std::uint64_t>(info.st_ino);
    return node;
}

} // namespace

// stat follows links, so a link yields its target's node and a dangling one yields nullopt.
std::optional<DeviceNode> deviceNodeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return nodeOf(info);
}

std::optional<DeviceNode> deviceNodeOf(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        return std::nullopt;
    }
    return nodeOf(info);
}

// Only ENOTTY answers no; any other failure counts as yes, so an unclear case is treated as a
// possible session terminal.
bool mayControlASession(int descriptor) {
    pid_t session = 0;
    return ::ioctl(descriptor, TIOCGSID, &session) == 0 || errno != ENOTTY;
}

} // namespace compass::platform
