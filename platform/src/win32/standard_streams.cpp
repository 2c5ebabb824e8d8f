#include "platform/standard_streams.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace compass {

namespace {

// The stream's console window and its mode; none where the stream leads to a
// file, a pipe or nowhere.
HANDLE consoleOf(StandardStream stream, DWORD& mode) {
    const HANDLE handle =
        ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        ::GetFileType(handle) != FILE_TYPE_CHAR || !::GetConsoleMode(handle, &mode)) {
        return nullptr;
    }
    return handle;
}

// Ill-formed bytes become U+FFFD rather than losing the whole text.
std::wstring wideOf(std::string_view utf8) {
    if (utf8.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(utf8.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (wide <= 0) {
        return std::wstring();
    }
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), wide);
    return out;
}

} // namespace

FilledStreams openClosedStandardStreams() {
    FilledStreams result;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::_get_osfhandle(fd) != -1) {
            continue;
        }
        // A window program starts without them: the lowest free number is this one.
        const int opened = ::_open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (opened != fd) {
            if (opened >= 0) {
                ::_close(opened);
            }
            result.ok = false;
            return result;
        }
        result.filled[static_cast<std::size_t>(fd)] = true;
    }
    return result;
}

bool isTerminal(StandardStream stream) {
    DWORD mode = 0;
    return consoleOf(stream, mode) != nullptr;
}

void writeText(StandardStream stream, std::string_view utf8) {
    std::FILE* const file = stream == StandardStream::Output ? stdout : stderr;
    DWORD mode = 0;
    const HANDLE handle = consoleOf(stream, mode);
    if (handle == nullptr) {
        std::fwrite(utf8.data(), 1, utf8.size(), file);
        return;
    }
    // What went out through the stream before comes first.
    std::fflush(file);
    // The progress line clears its end with ESC [ K, which a console of
    // Windows 10 and later draws as such only when asked; an older one
    // refuses and shows it as it is.
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
        ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    const std::wstring wide = wideOf(utf8);
    // A console takes a long text in parts; a part never ends inside a
    // surrogate pair.
    constexpr std::size_t kPart = 8192;
    std::size_t at = 0;
    while (at < wide.size()) {
        std::size_t count = std::min(kPart, wide.size() - at);
        if (at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1])) {
            --count;
        }
        DWORD written = 0;
        if (!::WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(count), &written,
                             nullptr) ||
            written == 0) {
            return;
        }
        at += written;
    }
}

} // namespace compass
