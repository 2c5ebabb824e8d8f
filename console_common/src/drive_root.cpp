#include "console_common/drive_root.h"

#include "platform/home_folder.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace compass {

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
        const auto home = platform::homeFolder();
        if (!home || !home->is_absolute()) {
            return std::nullopt;
        }
        folder = *home / "compass";
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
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
    return *folder / "Program Files";
}

} // namespace compass
