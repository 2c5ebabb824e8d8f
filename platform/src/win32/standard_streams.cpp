#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace compass {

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
    const HANDLE handle =
        ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode);
}

} // namespace compass
