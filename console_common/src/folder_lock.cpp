#include "console_common/folder_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace compass {

namespace {

std::string systemError(std::string_view what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// The holder's first line, read with a cap: the file may be anything.
std::string readHolder(int fd) {
    char buffer[256];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
        return {};
    }
    std::string text(buffer, static_cast<std::size_t>(got));
    text = text.substr(0, text.find('\n'));
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    return text;
}

} // namespace

std::variant<FolderLock, FolderLock::Held, FolderLock::Failed>
FolderLock::take(const std::filesystem::path& folder, const std::string& program) {
    const std::filesystem::path path = folder / kFileName;
    // No mode bits beyond the user's: the file only names a process.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Failed{systemError("cannot open", path)};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Failed{path.string() + " is not a regular file"};
    }
    // The holder's line is written into it: a second name would carry that
    // write into a file elsewhere.
    if (info.st_nlink != 1) {
        ::close(fd);
        return Failed{path.string() + " has more than one name"};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            Held held{readHolder(fd)};
            ::close(fd);
            return held;
        }
        Failed failed{systemError("cannot lock", path)};
        ::close(fd);
        return failed;
    }
    const std::string line = program + " (pid " + std::to_string(::getpid()) + ")\n";
    // Who holds the lock is a courtesy to a second copy; the lock holds without it.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, line.data(), line.size(), 0);
    }
    return FolderLock(fd);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace compass
