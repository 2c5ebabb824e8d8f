#include "console_common/drive_root.h"

#include "platform/file.h"
#include "platform/home_folder.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace compass {

namespace {

// Whether the user can make a file in `folder`: tried, not judged from its
// permissions (a standard account on current Windows cannot create files in
// C:\ though it may read and change some there).
bool canCreateFilesIn(const std::filesystem::path& folder) {
    const std::filesystem::path probe =
        folder / (".compass-probe-" + std::to_string(platform::processId()));
    std::error_code error;
    platform::File made =
        platform::File::open(probe, platform::File::Access::Write, platform::File::Creation::New,
                             platform::File::Links::Refuse, error);
    if (error) {
        return false;
    }
    made.close();
    platform::removeFile(probe);
    return true;
}

} // namespace

std::optional<std::filesystem::path>
driveCFolder(const std::optional<std::filesystem::path>& systemRoot) {
    std::filesystem::path folder;
    if (const char* root = std::getenv("COMPASS_ROOT"); root != nullptr && *root != '\0') {
        folder = root; // in the system's own code page, as the environment holds it
        // A relative name would be read against the current folder, which
        // decides nothing in these programs.
        if (!folder.is_absolute()) {
            return std::nullopt;
        }
    } else if (systemRoot && canCreateFilesIn(*systemRoot)) {
        return *systemRoot;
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
