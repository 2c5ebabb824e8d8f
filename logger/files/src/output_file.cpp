#include "logger/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace compass::logger {

std::variant<OutputStream, std::string> OutputStream::create(const std::filesystem::path& file) {
    const std::string name = file.string();
    // Non-blocking so that a FIFO planted under the name cannot hold the open.
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == ELOOP) {
            return name + ": is a symbolic link; give the file itself";
        }
        if (errno == ENXIO) { // a FIFO nobody reads
            return name + ": not a regular file";
        }
        return name + ": " + std::strerror(errno);
    }
    struct stat info {};
    std::string problem;
    if (::fstat(fd, &info) != 0) {
        problem = name + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = name + ": not a regular file";
    } else if (info.st_nlink > 1) {
        problem = name + ": the file has other names (hard links)";
    } else if (info.st_size > 0) {
        problem = name + ": already holds data; give a new name";
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        problem = name + ": " + std::strerror(errno);
    }
    if (!problem.empty()) {
        ::close(fd);
        return problem;
    }
    return OutputStream(fd, true, name);
}

OutputStream OutputStream::standardOutput() {
    return OutputStream(STDOUT_FILENO, false, "standard output");
}

OutputStream::OutputStream(OutputStream&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), owned_(other.owned_),
      name_(std::move(other.name_)), error_(std::move(other.error_)) {}

OutputStream& OutputStream::operator=(OutputStream&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        owned_ = other.owned_;
        name_ = std::move(other.name_);
        error_ = std::move(other.error_);
    }
    return *this;
}

OutputStream::~OutputStream() {
    close();
}

bool OutputStream::write(std::string_view text) {
    if (descriptor_ < 0 || !error_.empty()) {
        return false;
    }
    while (!text.empty()) {
        const ssize_t n = ::write(descriptor_, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error_ = name_ + ": " + (n < 0 ? std::strerror(errno) : "nothing written");
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool OutputStream::close() {
    if (descriptor_ < 0) {
        return error_.empty();
    }
    const int fd = std::exchange(descriptor_, -1);
    if (!owned_) {
        return error_.empty();
    }
    if (::fsync(fd) != 0 && error_.empty()) {
        error_ = name_ + ": " + std::strerror(errno);
    }
    if (::close(fd) != 0 && error_.empty()) {
        error_ = name_ + ": " + std::strerror(errno);
    }
    return error_.empty();
}

} // namespace compass::logger
