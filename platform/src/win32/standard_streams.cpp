#include "platform/standard_streams.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <string>
#include <windows.h>

namespace compass {

namespace {

// The stream's handle; none where the process was given none, as a window
// program started from a console window without redirection is.
HANDLE handleOf(StandardStream stream) {
    const HANDLE handle =
        ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        ::GetFileType(handle) == FILE_TYPE_UNKNOWN) {
        return nullptr;
    }
    return handle;
}

// The stream's console window and its mode; none where the stream leads to a
// file, a pipe or nowhere.
HANDLE consoleOf(StandardStream stream, DWORD& mode) {
    const HANDLE handle = handleOf(stream);
    if (handle == nullptr || ::GetFileType(handle) != FILE_TYPE_CHAR ||
        !::GetConsoleMode(handle, &mode)) {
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

void writeToConsole(HANDLE console, DWORD mode, std::string_view utf8) {
    // The progress line clears its end with ESC [ K, which a console of
    // Windows 10 and later draws as such only when asked; an older one
    // refuses and shows it as it is.
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
        ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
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
        if (!::WriteConsoleW(console, wide.data() + at, static_cast<DWORD>(count), &written,
                             nullptr) ||
            written == 0) {
            return;
        }
        at += written;
    }
}

// A window program started from a console window has no standard streams:
// the console goes on with its prompt. Its texts go to that console, which
// is borrowed for each text alone: a program that stayed in it would be
// ended by a Ctrl+C typed there later, or by closing it. Started from a
// desktop, where there is no such console, the text goes nowhere.
void writeToStartingConsole(std::string_view utf8) {
    // One console at a time per process; the messages may come from any thread.
    static std::mutex borrowing;
    const std::lock_guard<std::mutex> lock(borrowing);
    constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE given[3];
    for (int i = 0; i < 3; ++i) {
        given[i] = ::GetStdHandle(kStreams[i]);
    }
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    const HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        DWORD mode = 0;
        if (::GetConsoleMode(console, &mode)) {
            writeToConsole(console, mode, utf8);
            // The console is left as its own programs set it.
            ::SetConsoleMode(console, mode);
        }
        ::CloseHandle(console);
    }
    ::FreeConsole();
    // Attaching sets the standard handles that were missing to the console's,
    // which lead nowhere once it is freed: the next text borrows it again.
    for (int i = 0; i < 3; ++i) {
        ::SetStdHandle(kStreams[i], given[i]);
    }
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
    if (const HANDLE console = consoleOf(stream, mode)) {
        // What went out through the stream before comes first.
        std::fflush(file);
        writeToConsole(console, mode, utf8);
    } else if (handleOf(stream) != nullptr) {
        std::fwrite(utf8.data(), 1, utf8.size(), file);
    } else {
        writeToStartingConsole(utf8);
    }
}

} // namespace compass
