/*
 * Finds folders through the wide environment, where an unset and an empty variable alike give
 * nullopt; only the drive root is a fixed path.
 */
#include "platform/home_folder.h"

#include <cstdlib>
#include <string>

namespace compass::platform {

std::optional<std::filesystem::path> homeFolder() {
    // Wide: a user's name may be Chinese.
    if (const wchar_t* profile = ::_wgetenv(L"USERPROFILE"); profile != nullptr && *profile) {
        return std::filesystem::path(profile);
    }
    // Reached only without a usable USERPROFILE. HOMEPATH carries no drive, so C: and \Users\x are
    // joined to C:\Users\x.
    const wchar_t* drive = ::_wgetenv(L"HOMEDRIVE");
    const wchar_t* path = ::_wgetenv(L"HOMEPATH");
    if (drive != nullptr && path != nullptr && *drive && *path) {
        return std::filesystem::path(std::wstring(drive) + path);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> driveCRoot() {
    return std::filesystem::path(L"C:\\");
}

std::optional<std::filesystem::path> environmentPath(const char* name) {
    // name must not be null, as its length is taken first.
    const std::wstring wide(name, name + std::char_traits<char>::length(name)); // ASCII names
    const wchar_t* value = ::_wgetenv(wide.c_str());
    if (value == nullptr || *value == L'\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

} // namespace compass::platform
