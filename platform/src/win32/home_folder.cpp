#include "platform/home_folder.h"

#include <cstdlib>
#include <string>

namespace compass::platform {

std::optional<std::filesystem::path> homeFolder() {
    // Wide: a user's name may be Chinese.
    if (const wchar_t* profile = ::_wgetenv(L"USERPROFILE"); profile != nullptr && *profile) {
        return std::filesystem::path(profile);
    }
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

} // namespace compass::platform
