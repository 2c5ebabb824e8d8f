/*
 * Settles on a base folder, taken from COMPASS_ROOT or else from "compass" under the user's home,
 * and creates it when missing. The subfolder path is built on that result, and an empty optional
 * passes through when no base folder can be had.
 */
#include "console_common/drive_root.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace compass {

namespace {

std::optional<std::filesystem::path> homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home);
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry also returns 0, with found left null, so both are checked. The
    // strings of entry lie in buffer; the path copies pw_dir before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> driveCFolder() {
    std::filesystem::path folder;
    if (const char* root = std::getenv("COMPASS_ROOT"); root != nullptr && *root != '\0') {
        folder = root;
        // A relative name would be read against the current folder, which
        // decides nothing in these programs.
        if (!folder.is_absolute()) {
            return std::nullopt;
        }
    } else {
        const auto home = homeFolder();
        if (!home || !home->is_absolute()) {
            return std::nullopt;
        }
        folder = *home / "compass";
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // This check alone decides: a folder that already exists passes, a plain file of that name
    // does not.
    if (!std::filesystem::is_directory(folder, error)) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::filesystem::path> programFilesFolder() {
    auto folder = driveCFolder();
    if (!folder) {
        return std::nullopt;
    }
    // Only the path is formed; this last folder may not exist.
    return *folder / "Program Files";
}

} // namespace compass
