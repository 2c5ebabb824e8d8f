/*
 * Gathers what identifies a tty device and who is using it. One path reads the node's type and
 * number, then adds the by-id link names and the USB serial found through the folders passed in; a
 * node that is no character device gets neither. The other walks the process folders to learn
 * whether a terminal serves a session or is held by another program. Failed lookups mostly yield
 * empty values rather than errors, so callers have to treat empty as unknown.
 */
#include "link/device_facts.h"

#include "link/serial_devices.h"
#include "platform/device_node.h"
#include "platform/file.h"
#include "platform/safe_file.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace compass {

namespace fs = std::filesystem;

namespace {

// More entries than any machine has adapters: a folder that is no by-id
// folder is not read to its end.
constexpr int kMostEntries = 512;
// The parents between a tty's device and its USB device (interface, device).
constexpr int kMostLevels = 6;

} // namespace

// Compares each link's resolved target with `device` as a path, so `device` has to be resolved
// already: a symlink passed here would match nothing.
std::vector<std::string> byIdNamesOf(const fs::path& device, const fs::path& byIdFolder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(byIdFolder, error);
    int seen = 0;
    for (; !error && entries != fs::directory_iterator() && seen < kMostEntries;
         entries.increment(error), ++seen) {
        // Kept apart from the loop's own error, so that one dangling link is skipped instead of
        // ending the listing.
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
    // Resolved first because the climb below goes by parent folders: from the unresolved link it
    // would walk up the class folder, not the device tree.
    fs::path node = fs::canonical(ttyClassFolder / device.filename() / "device", error);
    if (error) {
        return {};
    }
    // The root has no relative path, so the climb stops there even before the level limit.
    for (int level = 0; level < kMostLevels && node.has_relative_path(); ++level) {
        if (std::string serial = sysAttribute(node / "serial"); !serial.empty()) {
            return serial;
        }
        node = node.parent_path();
    }
    return {};
}

namespace {

DeviceFacts factsOf(const platform::DeviceNode& node, const fs::path& device,
                    const DeviceFolders& folders) {
    DeviceFacts facts;
    facts.characterDevice = node.characterDevice;
    if (!facts.characterDevice) {
        return facts;
    }
    facts.number = {node.major, node.minor};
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
    // from_chars does not skip blanks itself: in "tty-index:\t7" the tab has to be passed before 7
    // can be read.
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

// The controlling terminal in /proc/<pid>/stat, as the kernel encodes it:
// its major and minor number.
std::optional<std::pair<unsigned, unsigned>> controllingTerminal(const fs::path& statFile) {
    std::string text;
    if (!readWithLimit(statFile, 4096, text)) {
        return std::nullopt;
    }
    // After the command's name in parentheses: state, ppid, pgrp, session, tty_nr.
    const auto close = text.rfind(')');
    // The last parenthesis counts, since a command's name may itself contain spaces and
    // parentheses.
    if (close == std::string::npos) {
        return std::nullopt;
    }
    const char* at = text.data() + close + 1;
    const char* end = text.data() + text.size();
    long long field = 0;
    // Each number overwrites the one before, so the fifth field is what remains: "S 1 100 100
    // 34821" leaves 34821.
    for (int index = 0; index < 5; ++index) {
        while (at < end && *at == ' ') {
            ++at;
        }
        // The state is a letter, which from_chars would refuse, so it is stepped over as text.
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
    // The minor number is split around the major: 34821 is 0x8805, giving major 0x88 = 136 and
    // minor 5. Minors above 255 keep their upper bits from bit 20 on.
    return std::pair{static_cast<unsigned>((encoded >> 8) & 0xfff),
                     static_cast<unsigned>((encoded & 0xff) | ((encoded >> 12) & 0xfff00))};
}

} // namespace

DeviceFacts deviceFacts(const fs::path& device, const DeviceFolders& folders) {
    const std::optional<platform::DeviceNode> node = platform::deviceNodeOf(device);
    return node ? factsOf(*node, device, folders) : DeviceFacts{};
}

// The number comes from what is open, while the names and the serial are still looked up by the
// path.
DeviceFacts openDeviceFacts(int descriptor, const fs::path& device, const DeviceFolders& folders) {
    const std::optional<platform::DeviceNode> node = platform::deviceNodeOf(descriptor);
    return node ? factsOf(*node, device, folders) : DeviceFacts{};
}

TerminalUse terminalUse(int descriptor, const DeviceFolders& folders) {
    TerminalUse use;
    // Tells only of this process's own session on a slave; the others are
    // found below, by the processes that hold it.
    use.controlsASession = platform::mayControlASession(descriptor);

    const std::optional<platform::DeviceNode> mine = platform::deviceNodeOf(descriptor);
    if (!mine) {
        // A descriptor that cannot be examined counts as held, so judgeReturn does not accept a
        // pseudo-terminal on missing knowledge.
        use.heldByOthers = true;
        return use;
    }
    // Slave majors start at 136 with 256 minors each: 137:3 is index 259.
    const long index =
        static_cast<long>(mine->minor) + 256L * (static_cast<long>(mine->major) - 136);
    const std::string self = std::to_string(platform::processId());
    std::error_code error;
    for (fs::directory_iterator process(folders.processes, error), end; !error && process != end;
         process.increment(error)) {
        const std::string pid = process->path().filename().string();
        if (!isNumber(pid) || pid == self) {
            continue;
        }
        bool holdsSlave = false;
        bool holdsMaster = false;
        // A process may end during the walk; its error must not stop the outer loop.
        std::error_code fdError;
        for (fs::directory_iterator fd(process->path() / "fd", fdError), fdEnd;
             !fdError && fd != fdEnd; fd.increment(fdError)) {
            // By the file itself: a path may name another devpts instance's node.
            const std::optional<platform::DeviceNode> held = platform::deviceNodeOf(fd->path());
            if (!held || !held->characterDevice) {
                continue;
            }
            if (held->fileSystem == mine->fileSystem && held->inode == mine->inode) {
                holdsSlave = true;
            } else if (held->major == 5 && held->minor == 2 &&
                       masterIndex(process->path() / "fdinfo" / fd->path().filename()) == index) {
                // Masters opened through the 5:2 node share its number, so only the index in
                // fdinfo tells which slave one belongs to.
                holdsMaster = true;
            }
        }
        if (holdsSlave &&
            controllingTerminal(process->path() / "stat") == std::pair{mine->major, mine->minor}) {
            use.controlsASession = true;
        }
        // A program holding the master as well is the terminal's provider, such as a simulator
        // keeping its slave open, and does not count as another user.
        if (holdsSlave && !holdsMaster) {
            use.heldByOthers = true;
        }
    }
    return use;
}

} // namespace compass
