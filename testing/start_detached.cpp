// Starts a program as a console window starts a window program, for the
// Wine tests of the consoles' texts: with no console and no standard handles
// of its own, beside this program's console. Waits for it and ends with its
// exit status.
//
//   start_detached PROGRAM [ARGUMENTS...]
//
// Exits 127 when the program cannot be started.
#include <cstdio>
#include <string>
#include <windows.h>

namespace {

// One argument as the program's command line quotes it, by the rules its
// start code reads it back with.
std::wstring quoted(const wchar_t* argument) {
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t* at = argument; *at != L'\0'; ++at) {
        if (*at == L'\\') {
            ++slashes;
            continue;
        }
        if (*at == L'"') {
            out.append(slashes * 2 + 1, L'\\');
        } else {
            out.append(slashes, L'\\');
        }
        slashes = 0;
        out += *at;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fputs("usage: start_detached PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        line += (i > 1 ? L" " : L"") + quoted(argv[i]);
    }
    STARTUPINFOW start{};
    start.cb = sizeof(start);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                          nullptr, &start, &process)) {
        std::fprintf(stderr, "start_detached: cannot start the program (error %lu)\n",
                     ::GetLastError());
        return 127;
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 127;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
