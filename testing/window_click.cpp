// Clicks into the window of a running Windows program as a mouse does, for
// the Wine tests of the consoles: no tool of the X display reaches the
// widgets inside a Wine window.
//
//   window_click PROGRAM X Y [X Y ...]
//
// PROGRAM is the file name of the program (compass25.exe). Waits up to a
// minute for its largest visible window, then clicks each point, in pixels
// of the window's client area, half a second apart. Exits 1 when no such
// window comes.
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <windows.h>

namespace {

struct Search {
    std::wstring program;
    HWND found = nullptr;
    long area = 0;
};

bool ownedBy(HWND window, const std::wstring& program) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    const HANDLE handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (handle == nullptr) {
        return false;
    }
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    const bool named = ::QueryFullProcessImageNameW(handle, 0, path, &size) != 0;
    ::CloseHandle(handle);
    if (!named) {
        return false;
    }
    const std::wstring image(path, size);
    const std::size_t slash = image.find_last_of(L"\\/");
    return _wcsicmp(image.substr(slash == std::wstring::npos ? 0 : slash + 1).c_str(),
                    program.c_str()) == 0;
}

BOOL CALLBACK consider(HWND window, LPARAM searchAddress) {
    auto& search = *reinterpret_cast<Search*>(searchAddress);
    RECT client{};
    if (::IsWindowVisible(window) && ownedBy(window, search.program) &&
        ::GetClientRect(window, &client)) {
        const long area = (client.right - client.left) * (client.bottom - client.top);
        if (area > search.area) {
            search.found = window;
            search.area = area;
        }
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: window_click PROGRAM X Y [X Y ...]\n");
        return 2;
    }
    Search search;
    for (const char* c = argv[1]; *c != '\0'; ++c) {
        search.program += static_cast<wchar_t>(*c);
    }
    for (int tries = 0; tries < 600 && search.found == nullptr; ++tries) {
        ::EnumWindows(consider, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            ::Sleep(100);
        }
    }
    if (search.found == nullptr) {
        std::fprintf(stderr, "window_click: no window of %s\n", argv[1]);
        return 1;
    }
    // Drawn and ready for input before the first click.
    ::Sleep(1000);
    for (int i = 2; i + 1 < argc; i += 2) {
        const LPARAM at = MAKELPARAM(std::atoi(argv[i]), std::atoi(argv[i + 1]));
        ::PostMessageW(search.found, WM_MOUSEMOVE, 0, at);
        ::PostMessageW(search.found, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageW(search.found, WM_LBUTTONUP, 0, at);
        ::Sleep(500);
    }
    return 0;
}
