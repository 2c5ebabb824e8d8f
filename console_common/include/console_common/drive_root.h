#pragma once

#include "platform/home_folder.h"

#include <filesystem>
#include <optional>

namespace compass {

// The folder of drive C's files. COMPASS_ROOT names it; unset or empty, it is
// `systemRoot` (the real C:\ on Windows, none elsewhere) when the user can
// create files there, and otherwise ~/compass (the user's profile folder on
// Windows), which stands in for it. Created when missing; empty when it
// cannot be made or when COMPASS_ROOT is not an absolute path (the current
// folder never decides where the files go).
std::optional<std::filesystem::path>
driveCFolder(const std::optional<std::filesystem::path>& systemRoot = platform::driveCRoot());

// "C:\Program Files" under that folder (not created).
std::optional<std::filesystem::path> programFilesFolder();

} // namespace compass
