#include "platform/file.h"

#include "error.h"

#include <random>
#include <utility>
#include <windows.h>

namespace compass::platform {

namespace {

// A lock far past any content, so that the holder's own bytes stay readable
// by others (Windows locks refuse reads of the locked range).
constexpr DWORD kLockOffsetHigh = 0x7fffffff;

std::time_t timeOf(const FILETIME& time) {
    ULARGE_INTEGER ticks;
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    // 100 ns ticks since 1601; 11644473600 s from then to 1970.
    return static_cast<std::time_t>(ticks.QuadPart / 10'000'000ULL) - 11'644'473'600LL;
}

std::error_code statusOf(HANDLE handle, FileStatus& status) {
    const DWORD type = ::GetFileType(handle);
    status = FileStatus{};
    if (type == FILE_TYPE_CHAR) {
        status.kind = FileStatus::Kind::CharacterDevice;
        return {};
    }
    if (type == FILE_TYPE_PIPE) {
        status.kind = FileStatus::Kind::Fifo;
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return lastWindowsError();
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        status.kind = FileStatus::Kind::Link;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        status.kind = FileStatus::Kind::Directory;
    } else if (type == FILE_TYPE_DISK) {
        status.kind = FileStatus::Kind::Regular;
    }
    status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    status.links = info.nNumberOfLinks;
    status.modified = timeOf(info.ftLastWriteTime);
    status.volume = info.dwVolumeSerialNumber;
    status.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return {};
}

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

// A positioned read or write of a handle without overlapped I/O moves its
// file pointer; POSIX leaves it, and so do these.
class PointerKept {
public:
    explicit PointerKept(HANDLE handle) : handle_(handle) {
        LARGE_INTEGER zero{};
        kept_ = ::SetFilePointerEx(handle_, zero, &at_, FILE_CURRENT) != 0;
    }
    ~PointerKept() {
        if (kept_) {
            ::SetFilePointerEx(handle_, at_, nullptr, FILE_BEGIN);
        }
    }
    PointerKept(const PointerKept&) = delete;
    PointerKept& operator=(const PointerKept&) = delete;

private:
    HANDLE handle_;
    LARGE_INTEGER at_{};
    bool kept_ = false;
};

DWORD chunkOf(std::size_t size) {
    return size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
}

} // namespace

File File::open(const std::filesystem::path& file, Access access, Creation creation, Links links,
                std::error_code& error, unsigned /*permissions: a new file gets the folder's*/) {
    DWORD desired = 0;
    switch (access) {
    case Access::Read:
        desired = GENERIC_READ;
        break;
    case Access::Write:
    case Access::Append: // written at the end each time; a short write can still be cut back
        desired = GENERIC_WRITE;
        break;
    case Access::ReadWrite:
        desired = GENERIC_READ | GENERIC_WRITE;
        break;
    }
    const DWORD disposition = creation == Creation::Existing ? OPEN_EXISTING
                              : creation == Creation::New    ? CREATE_NEW
                                                             : OPEN_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (links == Links::Refuse) {
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    }
    // Shared as a POSIX file is: another program may read, write or rename it.
    const HANDLE handle =
        ::CreateFileW(file.c_str(), desired, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastWindowsError();
        return File();
    }
    File result(handle, true);
    result.append_ = access == Access::Append;
    if (links == Links::Refuse) {
        FileStatus status;
        if (!statusOf(handle, status) && status.kind == FileStatus::Kind::Link) {
            error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return File();
        }
    }
    error = {};
    return result;
}

File File::standardOutput() {
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    return File(handle == nullptr ? INVALID_HANDLE_VALUE : handle, false);
}

std::error_code File::status(FileStatus& status) const {
    return statusOf(handle_, status);
}

std::error_code File::setBlocking() {
    return {}; // a Windows file opened without overlapped reads waits as usual
}

// What a POSIX system calls a terminal: a console, or a serial line (a
// device that has line settings).
bool File::isTerminal() const {
    if (::GetFileType(handle_) != FILE_TYPE_CHAR) {
        return false;
    }
    DWORD mode = 0;
    DCB line{};
    line.DCBlength = sizeof line;
    return ::GetConsoleMode(handle_, &mode) || ::GetCommState(handle_, &line);
}

std::ptrdiff_t File::read(void* buffer, std::size_t size, std::error_code& error) {
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer, chunkOf(size), &got, nullptr)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
            error = {};
            return 0;
        }
        error = windowsError(code);
        return -1;
    }
    error = {};
    return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t File::write(const void* buffer, std::size_t size, std::error_code& error) {
    if (append_) {
        LARGE_INTEGER zero{};
        if (!::SetFilePointerEx(handle_, zero, nullptr, FILE_END)) {
            error = lastWindowsError();
            return -1;
        }
    }
    DWORD done = 0;
    if (!::WriteFile(handle_, buffer, chunkOf(size), &done, nullptr)) {
        error = lastWindowsError();
        return done > 0 ? static_cast<std::ptrdiff_t>(done) : -1;
    }
    error = {};
    return static_cast<std::ptrdiff_t>(done);
}

std::ptrdiff_t File::readAt(void* buffer, std::size_t size, std::uint64_t offset,
                            std::error_code& error) {
    const PointerKept kept(handle_);
    OVERLAPPED where = at(offset);
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer, chunkOf(size), &got, &where)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_HANDLE_EOF) {
            error = {};
            return 0;
        }
        error = windowsError(code);
        return -1;
    }
    error = {};
    return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t File::writeAt(const void* buffer, std::size_t size, std::uint64_t offset,
                             std::error_code& error) {
    const PointerKept kept(handle_);
    OVERLAPPED where = at(offset);
    DWORD done = 0;
    if (!::WriteFile(handle_, buffer, chunkOf(size), &done, &where)) {
        error = lastWindowsError();
        return -1;
    }
    error = {};
    return static_cast<std::ptrdiff_t>(done);
}

std::error_code File::truncate(std::uint64_t size) {
    const PointerKept kept(handle_);
    LARGE_INTEGER where;
    where.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(handle_, where, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_)) {
        return lastWindowsError();
    }
    return {};
}

std::error_code File::sync() {
    return ::FlushFileBuffers(handle_) ? std::error_code() : lastWindowsError();
}

File File::duplicate(std::error_code& error) const {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle_, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        error = lastWindowsError();
        return File();
    }
    error = {};
    File result(copy, true);
    result.append_ = append_;
    return result;
}

std::error_code File::tryLock() {
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    if (::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &where)) {
        return {};
    }
    return lastWindowsError(); // ERROR_LOCK_VIOLATION: held by another handle
}

std::error_code File::close() {
    const HANDLE handle = std::exchange(handle_, kNoHandle);
    if (handle == kNoHandle || !owned_) {
        return {};
    }
    return ::CloseHandle(handle) ? std::error_code() : lastWindowsError();
}

std::error_code pathStatus(const std::filesystem::path& path, File::Links links,
                           FileStatus& status) {
    // Opened for its attributes only: no access to its content is asked.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS; // folders too
    if (links == File::Links::Refuse) {
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    }
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastWindowsError();
    }
    const std::error_code error = statusOf(handle, status);
    ::CloseHandle(handle);
    return error;
}

std::error_code renameNoReplace(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the system refuses an existing target.
    return ::MoveFileExW(from.c_str(), to.c_str(), 0) ? std::error_code() : lastWindowsError();
}

std::error_code renameReplacing(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? std::error_code()
               : lastWindowsError();
}

std::error_code removeFile(const std::filesystem::path& file) {
    return ::DeleteFileW(file.c_str()) ? std::error_code() : lastWindowsError();
}

std::error_code makePrivateFolder(const std::filesystem::path& parent, const std::string& prefix,
                                  std::filesystem::path& made) {
    std::random_device source;
    constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) {
            name += kDigits[source() % (sizeof kDigits - 1)];
        }
        const std::filesystem::path folder = parent / name;
        // A folder under the user's temporary folder inherits its access:
        // the user's own.
        if (::CreateDirectoryW(folder.c_str(), nullptr)) {
            made = folder;
            return {};
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            return lastWindowsError();
        }
    }
    return std::make_error_code(std::errc::file_exists);
}

long processId() {
    return static_cast<long>(::GetCurrentProcessId());
}

} // namespace compass::platform
