#pragma once

#include <filesystem>
#include <optional>

namespace compass {

// The folder that stands in for drive C:. COMPASS_ROOT names it; unset, it is
// ~/compass. Created when missing; empty when it cannot be made.
std::optional<std::filesystem::path> driveCFolder();

// "C:\Program Files" under that folder (not created).
std::optional<std::filesystem::path> programFilesFolder();

} // namespace compass
