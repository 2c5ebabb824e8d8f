#pragma once

#include "platform/home_folder.h"

#include <filesystem>
#include <optional>
#include <string>

namespace compass {

// The folder of drive C's files. COMPASS_ROOT names it; unset or empty, it is
// `systemRoot` (the real C:\ on Windows, none elsewhere) when the user can
// create files there, and otherwise ~/compass (the user's profile folder on
// Windows), which stands in for it. Created when missing; empty when it
// cannot be made or when COMPASS_ROOT is not an absolute path (the current
// folder never decides where the files go).
std::optional<std::filesystem::path>
driveCFolder(const std::optional<std::filesystem::path>& systemRoot = platform::driveCRoot());

// Where drive C's files go, and why there.
struct DriveCFolder {
    std::filesystem::path folder;
    // The system's root when the user could not create files in it, so that
    // `folder` under the user's profile stands in for it.
    std::optional<std::filesystem::path> unwritableRoot;
    friend bool operator==(const DriveCFolder&, const DriveCFolder&) = default;
};

// driveCFolder() with the reason, and the user's own folder given.
std::optional<DriveCFolder>
findDriveCFolder(const std::optional<std::filesystem::path>& systemRoot = platform::driveCRoot(),
                 const std::optional<std::filesystem::path>& home = platform::homeFolder());

// The strip's notice, said once at start, when the files go to the stand-in
// for a root that cannot be written: "C:\ 不能建立文件，记录文件存于
// C:\Users\…\compass". Empty otherwise.
std::string driveCNotice(const DriveCFolder& found);

// The sentence of --help that says where the record files go: the stand-in
// named as the system has it (~/compass, or the profile's folder under
// C:\Users on Windows).
std::string
recordFolderHelp(const std::optional<std::filesystem::path>& systemRoot = platform::driveCRoot(),
                 const std::optional<std::filesystem::path>& home = platform::homeFolder());

// "C:\Program Files" under that folder (not created).
std::optional<std::filesystem::path> programFilesFolder();
std::filesystem::path programFilesFolder(const std::filesystem::path& driveC);

} // namespace compass
