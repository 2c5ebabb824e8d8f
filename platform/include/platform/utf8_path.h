#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace compass::platform {

// The programs keep their texts in UTF-8. A path made from a narrow string
// reads it in the system's code page on Windows (936 on the technicians'
// PCs, something else under other settings), so every name made from a
// text, and every text made from a name, goes through these two; on POSIX
// systems they change no byte.
inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace compass::platform
