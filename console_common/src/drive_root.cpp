/*
 * Chooses the folder that holds the record files and words that choice for the user.
 * findDriveCFolder decides in a fixed order: COMPASS_ROOT, then the system root if a trial file
 * can be made there, then a compass folder in the user's home. driveCFolder and programFilesFolder
 * keep only the path, while driveCNotice turns the recorded reason into text. No result is cached,
 * so every lookup goes through the choice again.
 */
#include "console_common/drive_root.h"

#include "platform/file.h"
#include "platform/home_folder.h"
#include "platform/utf8_path.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace compass {

namespace {

// Whether the user can make a file in `folder`: tried, not judged from its
// permissions (a standard account on current Windows cannot create files in
// C:\ though it may read and change some there).
bool canCreateFilesIn(const std::filesystem::path& folder) {
    // The process id keeps two programs that probe the same folder at once off each other's file.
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
    const auto found = findDriveCFolder(systemRoot);
    return found ? std::optional(found->folder) : std::nullopt;
}

std::optional<DriveCFolder> findDriveCFolder(const std::optional<std::filesystem::path>& systemRoot,
                                             const std::optional<std::filesystem::path>& home) {
    DriveCFolder found;
    if (const auto root = platform::environmentPath("COMPASS_ROOT")) {
        // A relative name would be read against the current folder, which
        // decides nothing in these programs.
        if (!root->is_absolute()) {
            return std::nullopt;
        }
        found.folder = *root;
    } else if (systemRoot && canCreateFilesIn(*systemRoot)) {
        found.folder = *systemRoot;
        // Skips the directory creation below: a file was just made in this folder, so it exists.
        return found;
    } else {
        if (!home || !home->is_absolute()) {
            return std::nullopt;
        }
        found.folder = *home / "compass";
        // Stays empty when there is no system root, so driveCNotice says nothing where the home
        // folder is the ordinary place.
        found.unwritableRoot = systemRoot;
    }
    std::error_code error;
    // The error is not tested here, as the directory check decides: an existing folder passes, a
    // plain file of that name gives an empty result.
    std::filesystem::create_directories(found.folder, error);
    if (!std::filesystem::is_directory(found.folder, error)) {
        return std::nullopt;
    }
    return found;
}

std::string driveCNotice(const DriveCFolder& found) {
    if (!found.unwritableRoot) {
        return {};
    }
    return platform::utf8Of(*found.unwritableRoot) + " 不能建立文件，记录文件存于 " +
           platform::utf8Of(found.folder);
}

std::string recordFolderHelp(const std::optional<std::filesystem::path>& systemRoot,
                             const std::optional<std::filesystem::path>& home) {
    if (!systemRoot) {
        return "The record files go into $COMPASS_ROOT (default ~/compass), one console at a "
               "time per folder.";
    }
    const std::string standIn =
        home ? platform::utf8Of(*home / "compass") : std::string("compass in the user's folder");
    return "The record files go into %COMPASS_ROOT% (default " + platform::utf8Of(*systemRoot) +
           ", or " + standIn + " where no file can be created there), one console at a time " +
           "per folder.";
}

std::optional<std::filesystem::path> programFilesFolder() {
    // This lookup may create the base folder, though "Program Files" is only named.
    auto folder = driveCFolder();
    if (!folder) {
        return std::nullopt;
    }
    return programFilesFolder(*folder);
}

std::filesystem::path programFilesFolder(const std::filesystem::path& driveC) {
    return driveC / "Program Files";
}

} // namespace compass
