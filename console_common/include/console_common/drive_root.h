#pragma once

#include <filesystem>
#include <optional>

namespace compass {

// The folder that stands in for drive C:. COMPASS_ROOT names it; unset or
// empty, it is ~/compass. Created when missing; empty when it cannot be made
// or when COMPASS_ROOT is not an absolute path (the current folder never
// decides where the files go).
std::optional<std::filesystem::path> driveCFolder();

// "C:\Program Files" under that folder (not created).
std::optional<std::filesystem::path> programFilesFolder();

} // namespace compass
