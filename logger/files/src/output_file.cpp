#include "logger/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace compass::logger {

namespace {

// Non-blocking so that a FIFO planted under the name cannot hold the open;
// first as a new file, so that the stream knows it made the file.
int openForWriting(const std::filesystem::path& file, bool& created) {
    constexpr int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(file.c_str(), flags | O_CREAT | O_EXCL, 0644);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) {
        fd = ::open(file.c_str(), flags);
    }
    return fd;
}

// Whether the file `info` describes holds exactly `start`. Read through a
// descriptor of its own, checked to be the same file: the writing one is
// write-only.
bool holdsOnly(const std::filesystem::path& file, const struct stat& info, std::string_view start) {
    if (start.empty() || info.st_size != static_cast<off_t>(start.size())) {
        return false;
    }
    const int reader = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) {
        return false;
    }
    struct stat seen {};
    std::string text(start.size() + 1, '\0');
    ssize_t got = -1;
    if (::fstat(reader, &seen) == 0 && seen.st_dev == info.st_dev && seen.st_ino == info.st_ino) {
        got = ::pread(reader, text.data(), text.size(), 0);
    }
    ::close(reader);
    return got == static_cast<ssize_t>(start.size()) &&
           std::string_view(text.data(), start.size()) == start;
}

std::string refusal(const std::filesystem::path& file, const std::string& name, int fd,
                    std::string_view ownStart) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return name + ": " + std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return name + ": not a regular file";
    }
    if (info.st_nlink > 1) {
        return name + ": the file has other names (hard links)";
    }
    if (info.st_size > 0) {
        if (!holdsOnly(file, info, ownStart)) {
            return name + ": already holds data; give a new name";
        }
        if (::ftruncate(fd, 0) != 0) {
            return name + ": " + std::strerror(errno);
        }
    }
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        return name + ": " + std::strerror(errno);
    }
    return {};
}

} // namespace

std::variant<OutputStream, std::string> OutputStream::create(const std::filesystem::path& file,
                                                             std::string_view ownStart) {
    const std::string name = file.string();
    bool created = false;
    const int fd = openForWriting(file, created);
    if (fd < 0) {
        if (errno == ELOOP) {
            return name + ": is a symbolic link; give the file itself";
        }
        if (errno == ENXIO) { // a FIFO nobody reads
            return name + ": not a regular file";
        }
        return name + ": " + std::strerror(errno);
    }
    if (const std::string problem = refusal(file, name, fd, ownStart); !problem.empty()) {
        ::close(fd);
        return problem;
    }
    OutputStream stream(fd, true, name);
    stream.created_ = created;
    return stream;
}

OutputStream OutputStream::standardOutput() {
    return OutputStream(STDOUT_FILENO, false, "standard output");
}

OutputStream::OutputStream(OutputStream&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), owned_(other.owned_),
      created_(other.created_), written_(other.written_), name_(std::move(other.name_)),
      error_(std::move(other.error_)) {}

OutputStream& OutputStream::operator=(OutputStream&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        owned_ = other.owned_;
        created_ = other.created_;
        written_ = other.written_;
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
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(descriptor_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error_ = name_ + ": " + (n < 0 ? std::strerror(errno) : "nothing written");
            // The part that went out is taken back: the file ends whole.
            if (done > 0 && owned_ && ::ftruncate(descriptor_, static_cast<off_t>(written_)) != 0) {
                error_ += std::string(" (and cannot be cut back: ") + std::strerror(errno) + ")";
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += text.size();
    return true;
}

std::optional<FileIdentity> OutputStream::identity() const {
    struct stat info {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

void OutputStream::discardIfUnused() {
    const std::optional<FileIdentity> mine = identity();
    const bool unused = owned_ && created_ && written_ == 0;
    close();
    struct stat info {};
    // Only while the name still leads to the file made here.
    if (unused && mine && ::lstat(name_.c_str(), &info) == 0 && info.st_dev == mine->device &&
        info.st_ino == mine->inode && info.st_size == 0) {
        ::unlink(name_.c_str());
    }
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
