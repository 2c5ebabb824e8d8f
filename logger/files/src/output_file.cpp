/*
 * Writes text to a file or to standard output and keeps an owned file ending on a whole write.
 * create() accepts only a regular file with one name that is empty or holds just the caller's own
 * start, so the stream begins at length 0. From there written_ counts the bytes of whole writes
 * and tells write() where to cut after a failure, while the first error stays in error_ and stops
 * later writes. Call close() to learn whether the flush worked, since the destructor drops that
 * answer.
 */
#include "logger/files/output_file.h"

#include "platform/utf8_path.h"

#include <utility>

namespace compass::logger {

namespace {

using platform::File;
using platform::FileStatus;

// Non-blocking so that a FIFO planted under the name cannot hold the open;
// first as a new file, so that the stream knows it made the file.
File openForWriting(const std::filesystem::path& file, bool& created, std::error_code& error) {
    File opened =
        File::open(file, File::Access::Write, File::Creation::New, File::Links::Refuse, error);
    // Set before the second open, which reuses `error`; discardIfUnused() removes only a file that
    // was made here.
    created = !error;
    if (error == std::errc::file_exists) {
        opened = File::open(file, File::Access::Write, File::Creation::Existing,
                            File::Links::Refuse, error);
    }
    return opened;
}

// Whether the file `info` describes holds exactly `start`. Read through a
// handle of its own, checked to be the same file: the writing one is
// write-only.
bool holdsOnly(const std::filesystem::path& file, const FileStatus& info, std::string_view start) {
    // An empty `start` matches nothing, so without an ownStart any file with data is refused.
    if (start.empty() || info.size != start.size()) {
        return false;
    }
    std::error_code error;
    File reader =
        File::open(file, File::Access::Read, File::Creation::Existing, File::Links::Refuse, error);
    if (error) {
        return false;
    }
    FileStatus seen;
    // One byte more than `start`, so that a file that grew meanwhile shows: for a start of 40
    // bytes a result of 41 fails the comparison below.
    std::string text(start.size() + 1, '\0');
    std::ptrdiff_t got = -1;
    if (!reader.status(seen) && seen.volume == info.volume && seen.index == info.index) {
        got = reader.readAt(text.data(), text.size(), 0, error);
    }
    return got == static_cast<std::ptrdiff_t>(start.size()) &&
           std::string_view(text.data(), start.size()) == start;
}

// Returns the reason against the file, or an empty string when it may be written. It also cuts the
// file and sets it to blocking, so the kind and link checks must come first: a file with a second
// name must not be cut.
std::string refusal(const std::filesystem::path& path, const std::string& name, File& file,
                    std::string_view ownStart) {
    FileStatus info;
    if (const std::error_code error = file.status(info)) {
        return name + ": " + error.message();
    }
    if (info.kind != FileStatus::Kind::Regular) {
        return name + ": not a regular file";
    }
    if (info.links > 1) {
        return name + ": the file has other names (hard links)";
    }
    if (info.size > 0) {
        if (!holdsOnly(path, info, ownStart)) {
            return name + ": already holds data; give a new name";
        }
        if (const std::error_code error = file.truncate(0)) {
            return name + ": " + error.message();
        }
    }
    if (const std::error_code error = file.setBlocking()) {
        return name + ": " + error.message();
    }
    return {};
}

} // namespace

std::variant<OutputStream, std::string> OutputStream::create(const std::filesystem::path& file,
                                                             std::string_view ownStart) {
    const std::string name = platform::utf8Of(file);
    bool created = false;
    std::error_code error;
    File opened = openForWriting(file, created, error);
    if (error) {
        if (error == std::errc::too_many_symbolic_link_levels) {
            return name + ": is a symbolic link; give the file itself";
        }
        if (error == std::errc::no_such_device_or_address) { // a FIFO nobody reads
            return name + ": not a regular file";
        }
        return name + ": " + error.message();
    }
    if (const std::string problem = refusal(file, name, opened, ownStart); !problem.empty()) {
        return problem;
    }
    OutputStream stream(std::move(opened), true, name);
    // An existing empty file keeps the false set by default and so is not removed later.
    stream.created_ = created;
    return stream;
}

// Not owned: a write cut short stays as it is, close() does not sync, and discardIfUnused()
// removes nothing.
OutputStream OutputStream::standardOutput() {
    return OutputStream(File::standardOutput(), false, "standard output");
}

// Both objects run close() in the end, so File's move has to leave `other` without a valid handle.
OutputStream::OutputStream(OutputStream&& other) noexcept
    : file_(std::move(other.file_)), owned_(other.owned_), created_(other.created_),
      written_(other.written_), name_(std::move(other.name_)), error_(std::move(other.error_)) {}

OutputStream& OutputStream::operator=(OutputStream&& other) noexcept {
    if (this != &other) {
        // The result is dropped and error_ overwritten below, so close the stream beforehand when
        // the outcome matters.
        close();
        file_ = std::move(other.file_);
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
    if (!file_.valid() || !error_.empty()) {
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        std::error_code error;
        const auto n = file_.write(text.data() + done, text.size() - done, error);
        // Zero counts as a failure too, or the loop might never end.
        if (n <= 0) {
            error_ = name_ + ": " + (n < 0 ? error.message() : "nothing written");
            // The part that went out is taken back: the file ends whole.
            if (done > 0 && owned_) {
                // written_ is still the length before this call: with 100 bytes whole and 30 of 50
                // gone out, the file goes back to 100.
                if (const std::error_code cut = file_.truncate(written_)) {
                    error_ += " (and cannot be cut back: " + cut.message() + ")";
                }
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += text.size();
    return true;
}

std::optional<FileIdentity> OutputStream::identity() const {
    FileStatus info;
    if (!file_.valid() || file_.status(info) || info.kind != FileStatus::Kind::Regular) {
        return std::nullopt;
    }
    return FileIdentity{info.volume, info.index};
}

void OutputStream::discardIfUnused() {
    // Taken before close(), as it needs the open handle.
    const std::optional<FileIdentity> mine = identity();
    // A first write that failed also leaves written_ at 0, so the size is looked at again below.
    const bool unused = owned_ && created_ && written_ == 0;
    close();
    FileStatus info;
    // Only while the name still leads to the file made here.
    if (unused && mine && !platform::pathStatus(name_, File::Links::Refuse, info) &&
        info.volume == mine->device && info.index == mine->inode && info.size == 0) {
        platform::removeFile(name_);
    }
}

bool OutputStream::close() {
    if (!file_.valid()) {
        return error_.empty();
    }
    if (!owned_) {
        file_.close();
        return error_.empty();
    }
    // The first error is kept, and the file is closed even when the sync failed.
    if (const std::error_code error = file_.sync(); error && error_.empty()) {
        error_ = name_ + ": " + error.message();
    }
    if (const std::error_code error = file_.close(); error && error_.empty()) {
        error_ = name_ + ": " + error.message();
    }
    return error_.empty();
}

} // namespace compass::logger
