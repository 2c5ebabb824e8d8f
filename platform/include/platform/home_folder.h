#pragma once

#include <filesystem>
#include <optional>

namespace compass::platform {

// The user's own folder: HOME, else the user database (POSIX); the
// profile folder (Windows). Empty when none is known.
std::optional<std::filesystem::path> homeFolder();

// The root of drive C: "C:\" on Windows; none on other systems.
std::optional<std::filesystem::path> driveCRoot();

} // namespace compass::platform
