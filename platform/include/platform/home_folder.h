#pragma once

#include <filesystem>
#include <optional>

namespace compass::platform {

// The user's own folder: HOME, else the user database (POSIX); the
// profile folder (Windows). Empty when none is known.
std::optional<std::filesystem::path> homeFolder();

// The root of drive C: "C:\" on Windows; none on other systems.
std::optional<std::filesystem::path> driveCRoot();

// A folder named by an environment variable, as the environment holds it
// (wide on Windows, so that any name survives); none when unset or empty.
std::optional<std::filesystem::path> environmentPath(const char* name);

} // namespace compass::platform
