#pragma once

#include "platform/file.h"
#include "platform/io_status.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace compass {

// Every file the consoles read or write is outside input: a name in a shared
// folder can be a link to anywhere, a FIFO that blocks an open for good, a
// device that never ends, or a second name of somebody else's file. Such a
// file is opened without following a link and without waiting, and used only
// when the open descriptor is a regular file, with a single name when it is
// written.
class SafeFile {
public:
    enum class Mode {
        Read,   // read only
        Append, // append, created when missing
        Create, // created when missing, emptied when present
    };

    // On failure the file is not valid() and error() says why; nothing was
    // written through it, and an existing file was not emptied.
    static SafeFile open(const std::filesystem::path& file, Mode mode);

    bool valid() const { return file_.valid(); }
    // Reads, writes and the rest; only of a valid() file.
    platform::File& file() { return file_; }
    const std::string& error() const { return error_; }
    // The file as it was when it passed the checks (its size before any
    // write through this descriptor, say); only of a valid() file.
    const platform::FileStatus& opened() const { return opened_; }

    // Closes now and reports whether the kernel accepted the close.
    bool close();
    // Why the last close() failed.
    std::error_code closeError() const { return closeError_; }

private:
    SafeFile() = default;
    platform::File file_;
    platform::FileStatus opened_;
    std::string error_;
    std::error_code closeError_;
};

// Opens `file` for reading as above and takes all of it, unless it holds more
// than `limit` bytes: then the read fails, having read no more than limit + 1
// bytes, and sets `overLimit` when given.
IoStatus readWithLimit(const std::filesystem::path& file, std::size_t limit, std::string& bytes,
                       bool* overLimit = nullptr);

} // namespace compass
