#include "platform/code_page_936.h"

#include <windows.h>

namespace compass {

namespace {

constexpr UINT kCodePage = 936;

// Through UTF-16, the system's own text; empty when `from` holds a sequence
// that is not valid in its code page.
std::optional<std::wstring> toWide(std::string_view text, UINT codePage) {
    if (text.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(text.size());
    const int wide =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (wide <= 0) {
        return std::nullopt;
    }
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), wide);
    return out;
}

std::optional<std::string> fromWide(const std::wstring& text, UINT codePage) {
    if (text.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(text.size());
    // No best-fit characters and no default one: a character the code page
    // lacks fails the conversion, as iconv does.
    BOOL usedDefault = FALSE;
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL* const defaulted = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int bytes =
        ::WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, defaulted);
    if (bytes <= 0 || usedDefault) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(codePage, flags, text.data(), size, out.data(), bytes, nullptr,
                          defaulted);
    if (usedDefault) {
        return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<std::string> encodeGbk(std::string_view utf8) {
    const auto wide = toWide(utf8, CP_UTF8);
    return wide ? fromWide(*wide, kCodePage) : std::nullopt;
}

std::optional<std::string> decodeGbk(std::string_view gbk) {
    const auto wide = toWide(gbk, kCodePage);
    return wide ? fromWide(*wide, CP_UTF8) : std::nullopt;
}

} // namespace compass
