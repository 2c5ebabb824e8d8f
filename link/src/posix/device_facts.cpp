#include "link/device_facts.h"

#include "link/serial_devices.h"
#include "platform/safe_file.h"

#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace compass {

namespace fs = std::filesystem;

namespace {

// More entries than any machine has adapters: a folder that is no by-id
// folder is not read to its end.
constexpr int kMostEntries = 512;
// The parents between a tty's device and its USB device (interface, device).
constexpr int kMostLevels = 6;

} // namespace

std::vector<std::string> byIdNamesOf(const fs::path& device, const fs::path& byIdFolder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(byIdFolder, error);
    int seen = 0;
    for (; !error && entries != fs::directory_iterator() && seen < kMostEntries;
         entries.increment(error), ++seen) {
        std::error_code resolveError;
        const fs::path target = fs::canonical(entries->path(), resolveError);
        if (!resolveError && target == device) {
            names.push_back(entries->path().filename().string());
        }
    }
    return names;
}

std::string usbSerialOf(const fs::path& device, const fs::path& ttyClassFolder) {
    std::error_code error;
    fs::path node = fs::canonical(ttyClassFolder / device.filename() / "device", error);
    if (error) {
        return {};
    }
    for (int level = 0; level < kMostLevels && node.has_relative_path(); ++level) {
        if (std::string serial = sysAttribute(node / "serial"); !serial.empty()) {
            return serial;
        }
        node = node.parent_path();
    }
    return {};
}

namespace {

DeviceFacts factsOf(const struct stat& info, const fs::path& device, const DeviceFolders& folders) {
    DeviceFacts facts;
    facts.characterDevice = S_ISCHR(info.st_mode);
    if (!facts.characterDevice) {
        return facts;
    }
    facts.number = {::major(info.st_rdev), ::minor(info.st_rdev)};
    facts.byIdNames = byIdNamesOf(device, folders.byId);
    facts.usbSerial = usbSerialOf(device, folders.ttyClass);
    return facts;
}

bool isNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The pseudo-terminal index of a master descriptor, from its fdinfo.
std::optional<long> masterIndex(const fs::path& fdinfo) {
    std::string text;
    if (!readWithLimit(fdinfo, 4096, text)) {
        return std::nullopt;
    }
    constexpr std::string_view kKey = "tty-index:";
    const auto at = text.find(kKey);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::size_t begin = at + kKey.size();
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    long index = 0;
    const auto [end, error] =
        std::from_chars(text.data() + begin, text.data() + text.size(), index);
    if (error != std::errc()) {
        return std::nullopt;
    }
    return index;
}

// The controlling terminal in /proc/<pid>/stat, as the kernel encodes it.
std::optional<dev_t> controllingTerminal(const fs::path& statFile) {
    std::string text;
    if (!readWithLimit(statFile, 4096, text)) {
        return std::nullopt;
    }
    // After the command's name in parentheses: state, ppid, pgrp, session, tty_nr.
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    const char* at = text.data() + close + 1;
    const char* end = text.data() + text.size();
    long long field = 0;
    for (int index = 0; index < 5; ++index) {
        while (at < end && *at == ' ') {
            ++at;
        }
        if (index == 0) {
            while (at < end && *at != ' ') {
                ++at;
            }
            continue;
        }
        const auto [next, error] = std::from_chars(at, end, field);
        if (error != std::errc()) {
            return std::nullopt;
        }
        at = next;
    }
    const auto encoded = static_cast<unsigned long long>(field);
    return ::makedev((encoded >> 8) & 0xfff, (encoded & 0xff) | ((encoded >> 12) & 0xfff00));
}

} // namespace

DeviceFacts deviceFacts(const fs::path& device, const DeviceFolders& folders) {
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0) {
        return {};
    }
    return factsOf(info, device, folders);
}

DeviceFacts openDeviceFacts(int descriptor, const fs::path& device, const DeviceFolders& folders) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        return {};
    }
    return factsOf(info, device, folders);
}

TerminalUse terminalUse(int descriptor, const DeviceFolders& folders) {
    TerminalUse use;
    pid_t session = 0;
    // Fails with ENOTTY on a terminal that controls no session, but tells only
    // of this process's own session on a slave; the others are found below,
    // by the processes that hold it.
    use.controlsASession = ::ioctl(descriptor, TIOCGSID, &session) == 0 || errno != ENOTTY;

    struct stat mine {};
    if (::fstat(descriptor, &mine) != 0) {
        use.heldByOthers = true;
        return use;
    }
    const long index = static_cast<long>(::minor(mine.st_rdev)) +
                       256L * (static_cast<long>(::major(mine.st_rdev)) - 136);
    const std::string self = std::to_string(::getpid());
    std::error_code error;
    for (fs::directory_iterator process(folders.processes, error), end; !error && process != end;
         process.increment(error)) {
        const std::string pid = process->path().filename().string();
        if (!isNumber(pid) || pid == self) {
            continue;
        }
        bool holdsSlave = false;
        bool holdsMaster = false;
        std::error_code fdError;
        for (fs::directory_iterator fd(process->path() / "fd", fdError), fdEnd;
             !fdError && fd != fdEnd; fd.increment(fdError)) {
            struct stat held {};
            // By the file itself: a path may name another devpts instance's node.
            if (::stat(fd->path().c_str(), &held) != 0 || !S_ISCHR(held.st_mode)) {
                continue;
            }
            if (held.st_dev == mine.st_dev && held.st_ino == mine.st_ino) {
                holdsSlave = true;
            } else if (::major(held.st_rdev) == 5 && ::minor(held.st_rdev) == 2 &&
                       masterIndex(process->path() / "fdinfo" / fd->path().filename()) == index) {
                holdsMaster = true;
            }
        }
        if (holdsSlave && controllingTerminal(process->path() / "stat") == mine.st_rdev) {
            use.controlsASession = true;
        }
        if (holdsSlave && !holdsMaster) {
            use.heldByOthers = true;
        }
    }
    return use;
}

} // namespace compass
