#include "console_common/safe_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace compass {

namespace {

std::string openReason(int error) {
    switch (error) {
    case ELOOP: // O_NOFOLLOW met a link
        return "是链接，不跟随";
    case ENXIO: // a FIFO without a reader, or a device without hardware
        return "不是普通文件";
    default:
        return std::strerror(error);
    }
}

// Why a file that opened cannot be used; empty when it can.
std::string refusal(const struct stat& info, SafeFile::Mode mode) {
    if (!S_ISREG(info.st_mode)) {
        return "不是普通文件";
    }
    // A second name would let this file change one that lies elsewhere.
    if (mode != SafeFile::Mode::Read && info.st_nlink != 1) {
        return "文件有多个硬链接";
    }
    return {};
}

} // namespace

SafeFile SafeFile::open(const std::filesystem::path& file, Mode mode) {
    int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // The status flags the descriptor keeps once it passed the checks; set
    // from what this open asked for rather than asked of the kernel, one
    // system call less for every record line.
    const int kept = mode == Mode::Append ? O_APPEND : 0;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::Append:
        flags |= O_WRONLY | O_APPEND | O_CREAT;
        break;
    case Mode::Create:
        // Emptied only once the descriptor has passed the checks: O_TRUNC
        // would empty whatever the name leads to.
        flags |= O_WRONLY | O_CREAT;
        break;
    }
    SafeFile result;
    const std::string name = file.string();
    const int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0) {
        result.error_ = "文件无法打开：" + name + "（" + openReason(errno) + "）";
        return result;
    }
    result.fd_ = fd;
    struct stat& info = result.opened_;
    if (::fstat(fd, &info) != 0) {
        result.error_ = "文件无法读取状态：" + name + "（" + std::strerror(errno) + "）";
        result.close();
        return result;
    }
    if (std::string why = refusal(info, mode); !why.empty()) {
        result.error_ = "文件无法使用：" + name + "（" + why + "）";
        result.close();
        return result;
    }
    // Reads and writes of a regular file wait for the disk as usual.
    if (::fcntl(fd, F_SETFL, kept) != 0) {
        result.error_ = "文件无法打开：" + name + "（" + std::strerror(errno) + "）";
        result.close();
        return result;
    }
    if (mode == Mode::Create && info.st_size != 0 && ::ftruncate(fd, 0) != 0) {
        result.error_ = "文件无法清空：" + name + "（" + std::strerror(errno) + "）";
        result.close();
        return result;
    }
    return result;
}

SafeFile::SafeFile(SafeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), opened_(other.opened_), error_(std::move(other.error_)) {}

SafeFile& SafeFile::operator=(SafeFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        opened_ = other.opened_;
        error_ = std::move(other.error_);
    }
    return *this;
}

SafeFile::~SafeFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool SafeFile::close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
}

IoStatus readWithLimit(const std::filesystem::path& file, std::size_t limit, std::string& bytes,
                       bool* overLimit) {
    bytes.clear();
    if (overLimit != nullptr) {
        *overLimit = false;
    }
    SafeFile in = SafeFile::open(file, SafeFile::Mode::Read);
    if (!in.valid()) {
        return IoStatus::failure(in.error());
    }
    char buffer[65536];
    for (;;) {
        // Never more than one byte past the limit, however long the file is.
        const std::size_t room = limit + 1 - bytes.size();
        const ssize_t n = ::read(in.fd(), buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            bytes.clear();
            return IoStatus::failure("文件读取失败：" + file.string() + "（" +
                                     std::strerror(error) + "）");
        }
        if (n == 0) {
            return IoStatus::success();
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit) {
            bytes.clear();
            if (overLimit != nullptr) {
                *overLimit = true;
            }
            return IoStatus::failure("文件超过 " + std::to_string(limit) + " 字节：" +
                                     file.string());
        }
    }
}

} // namespace compass
