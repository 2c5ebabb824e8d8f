/*
 * Carries out File's operations and the path functions beside it with POSIX and Linux calls.
 * Failures of those calls come back as error codes made from errno. A File from open starts out
 * non-blocking and owns its descriptor, while the one for standard output only borrows it; close
 * heeds the difference. Reads, writes and locks work on the descriptor, so they stay with the
 * opened file even if its path is renamed.
 */
#include "platform/file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace compass::platform {

namespace {

// Has to run straight after the failed call, before anything else can change errno. The generic
// category lets callers compare the result with std::errc values.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

FileStatus statusOf(const struct stat& info) {
    FileStatus status;
    const mode_t mode = info.st_mode;
    using Kind = FileStatus::Kind;
    status.kind = S_ISREG(mode)    ? Kind::Regular
                  : S_ISDIR(mode)  ? Kind::Directory
                  : S_ISLNK(mode)  ? Kind::Link
                  : S_ISCHR(mode)  ? Kind::CharacterDevice
                  : S_ISBLK(mode)  ? Kind::BlockDevice
                  : S_ISFIFO(mode) ? Kind::Fifo
                  : S_ISSOCK(mode) ? Kind::Socket
                                   : Kind::Other;
    // st_size is signed, so a negative value becomes 0 instead of a huge unsigned size.
    status.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    status.links = info.st_nlink;
    status.modified = info.st_mtime;
    status.volume = info.st_dev;
    status.index = info.st_ino;
    status.deviceMajor = major(info.st_rdev);
    status.deviceMinor = minor(info.st_rdev);
    return status;
}

} // namespace

File File::open(const std::filesystem::path& file, Access access, Creation creation, Links links,
                std::error_code& error, unsigned permissions) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal from becoming this process's controlling one.
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    switch (access) {
    case Access::Read:
        flags |= O_RDONLY;
        break;
    case Access::Write:
        flags |= O_WRONLY;
        break;
    case Access::ReadWrite:
        flags |= O_RDWR;
        break;
    case Access::Append:
        flags |= O_WRONLY | O_APPEND;
        break;
    }
    if (creation == Creation::IfMissing) {
        flags |= O_CREAT;
    } else if (creation == Creation::New) {
        // With O_EXCL an existing name fails with EEXIST, even if it is a dangling link.
        flags |= O_CREAT | O_EXCL;
    }
    if (links == Links::Refuse) {
        // Refuses a link only as the last part of the path; links among the parent folders are
        // still followed.
        flags |= O_NOFOLLOW;
    }
    // The permissions matter only when the file is created, and the umask still takes bits away.
    const int fd = ::open(file.c_str(), flags, static_cast<mode_t>(permissions));
    error = fd < 0 ? lastError() : std::error_code();
    // The status flags the descriptor keeps once blocking again; set from
    // what this open asked for rather than asked of the kernel, one system
    // call less for every record line.
    File result(fd, true);
    result.append_ = access == Access::Append;
    return result;
}

File File::standardOutput() {
    return File(STDOUT_FILENO, false);
}

std::error_code File::status(FileStatus& status) const {
    struct stat info {};
    if (::fstat(handle_, &info) != 0) {
        return lastError();
    }
    status = statusOf(info);
    return {};
}

std::error_code File::setBlocking() {
    // F_SETFL replaces the status flags as a whole, so passing 0 clears O_NONBLOCK; O_APPEND has
    // to be given again or an appending file would start writing at its offset.
    return ::fcntl(handle_, F_SETFL, append_ ? O_APPEND : 0) == 0 ? std::error_code() : lastError();
}

bool File::isTerminal() const {
    return ::isatty(handle_) == 1;
}

// Retries when a signal interrupts. The result may be short, 0 means the end, and -1 comes with
// error set, which includes EAGAIN on a descriptor that is still non-blocking.
std::ptrdiff_t File::read(void* buffer, std::size_t size, std::error_code& error) {
    ssize_t n = 0;
    do {
        n = ::read(handle_, buffer, size);
    } while (n < 0 && errno == EINTR);
    error = n < 0 ? lastError() : std::error_code();
    return n;
}

std::ptrdiff_t File::write(const void* buffer, std::size_t size, std::error_code& error) {
    ssize_t n = 0;
    do {
        n = ::write(handle_, buffer, size);
    } while (n < 0 && errno == EINTR);
    error = n < 0 ? lastError() : std::error_code();
    return n;
}

std::ptrdiff_t File::readAt(void* buffer, std::size_t size, std::uint64_t offset,
                            std::error_code& error) {
    ssize_t n = 0;
    do {
        // pread leaves the file position alone, so it does not disturb read and write; on a pipe
        // it fails.
        n = ::pread(handle_, buffer, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    error = n < 0 ? lastError() : std::error_code();
    return n;
}

std::ptrdiff_t File::writeAt(const void* buffer, std::size_t size, std::uint64_t offset,
                             std::error_code& error) {
    ssize_t n = 0;
    // On Linux a file opened for appending gets the bytes at its end, whatever the offset says.
    do {
        n = ::pwrite(handle_, buffer, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    error = n < 0 ? lastError() : std::error_code();
    return n;
}

std::error_code File::truncate(std::uint64_t size) {
    return ::ftruncate(handle_, static_cast<off_t>(size)) == 0 ? std::error_code() : lastError();
}

std::error_code File::sync() {
    return ::fsync(handle_) == 0 ? std::error_code() : lastError();
}

File File::duplicate(std::error_code& error) const {
    // The copy shares position, status flags and any flock with the original, so a lock lasts
    // until both are closed.
    const int fd = ::fcntl(handle_, F_DUPFD_CLOEXEC, 0);
    error = fd < 0 ? lastError() : std::error_code();
    File copy(fd, true);
    copy.append_ = append_;
    return copy;
}

std::error_code File::tryLock() {
    if (::flock(handle_, LOCK_EX | LOCK_NB) == 0) {
        return {};
    }
    // Turned into one fixed code, which FolderLock::take compares with to tell a held lock from a
    // failure.
    if (errno == EWOULDBLOCK) {
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    }
    return lastError();
}

std::error_code File::close() {
    // The handle is cleared first, so a second close does nothing. EINTR is not retried here:
    // Linux has already released the number, and another thread may have been given it.
    const int fd = std::exchange(handle_, kNoHandle);
    if (fd < 0 || !owned_) {
        return {};
    }
    return ::close(fd) == 0 ? std::error_code() : lastError();
}

// Links::Refuse describes the link itself instead of its target. On failure status is left as it
// was.
std::error_code pathStatus(const std::filesystem::path& path, File::Links links,
                           FileStatus& status) {
    struct stat info {};
    const int rc =
        links == File::Links::Refuse ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info);
    if (rc != 0) {
        return lastError();
    }
    status = statusOf(info);
    return {};
}

std::error_code renameNoReplace(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    // The kernel checks and renames in one step, so nothing can take the name in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    // These two mean that the file system or the kernel lacks the flag; any other error is final.
    if (errno != EINVAL && errno != ENOSYS) {
        return lastError();
    }
    // The file system cannot refuse by itself; look first.
    struct stat info {};
    // lstat makes a dangling link count as a taken name too.
    if (::lstat(to.c_str(), &info) == 0) {
        return std::make_error_code(std::errc::file_exists);
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
}

// An existing target is replaced in one step. Both paths must be on the same file system, or
// rename fails with EXDEV.
std::error_code renameReplacing(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
}

std::error_code removeFile(const std::filesystem::path& file) {
    return ::unlink(file.c_str()) == 0 ? std::error_code() : lastError();
}

std::error_code makePrivateFolder(const std::filesystem::path& parent, const std::string& prefix,
                                  std::filesystem::path& made) {
    // mkdtemp needs the six X at the end and overwrites them in this buffer, so the string then
    // holds the real name. The folder is created with mode 0700, and made is set only on success.
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return lastError();
    }
    made = pattern;
    return {};
}

long processId() {
    return static_cast<long>(::getpid());
}

} // namespace compass::platform
