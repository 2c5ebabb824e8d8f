#pragma once

#include "platform/native_handle.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace compass::platform {

// A file's kind and size as the system keeps them.
struct FileStatus {
    enum class Kind { Regular, Directory, Link, CharacterDevice, BlockDevice, Fifo, Socket, Other };
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
    std::uint64_t links = 1; // the names the file has
    std::time_t modified = 0;
    // Which file it is, whatever name reached it.
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    // A device's own number (major, minor); 0 where the system has none.
    unsigned deviceMajor = 0;
    unsigned deviceMinor = 0;
};

// An open file of its own. Opening never waits (a FIFO, a device without
// hardware) and never makes the file the controlling terminal; the handle is
// not inherited by programs started later. Errors are the system's, in the
// generic category where one of its conditions fits (no such file, exists,
// too many links for a link met, no device for a FIFO nobody reads), so that
// callers compare them alike on every system.
class File {
public:
    enum class Access { Read, Write, ReadWrite, Append };
    enum class Creation {
        Existing, // fails when missing
        IfMissing,
        New, // fails when present
    };
    enum class Links {
        Refuse, // a link as the last part of the name fails the open
        Follow,
    };

    static File open(const std::filesystem::path& file, Access access, Creation creation,
                     Links links, std::error_code& error, unsigned permissions = 0644);
    // Standard output, not closed by this object.
    static File standardOutput();

    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool valid() const { return handle_ != kNoHandle; }
    NativeHandle native() const { return handle_; }

    std::error_code status(FileStatus& status) const;
    // From now on reads and writes wait for the disk as usual.
    std::error_code setBlocking();
    bool isTerminal() const;

    // One read or write of the system, retried when a signal cut it short;
    // the bytes done, 0 at the end of the file, -1 on an error.
    std::ptrdiff_t read(void* buffer, std::size_t size, std::error_code& error);
    std::ptrdiff_t write(const void* buffer, std::size_t size, std::error_code& error);
    std::ptrdiff_t readAt(void* buffer, std::size_t size, std::uint64_t offset,
                          std::error_code& error);
    std::ptrdiff_t writeAt(const void* buffer, std::size_t size, std::uint64_t offset,
                           std::error_code& error);
    std::error_code truncate(std::uint64_t size);
    std::error_code sync();
    // A second handle of the same open file.
    File duplicate(std::error_code& error) const;
    // The system's own lock of the whole file, taken without waiting: it
    // goes when the handle closes, however the program ends. Held by another
    // handle: resource_unavailable_try_again.
    std::error_code tryLock();

    // Closes now; the error of a close that reports a lost write.
    std::error_code close();

private:
    File(NativeHandle handle, bool owned) : handle_(handle), owned_(owned) {}

    NativeHandle handle_ = kNoHandle;
    bool owned_ = true;
    bool append_ = false;
};

// The status of what `path` names: of the link itself when `links` is
// Refuse. Missing: no_such_file_or_directory.
std::error_code pathStatus(const std::filesystem::path& path, File::Links links,
                           FileStatus& status);
// Renames without ever replacing what is at `to` (then file_exists).
std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames in one step, replacing a file at `to`: a reader of `to` sees the
// old file or the new one, never a part of either.
std::error_code renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes the name of a file (not of a folder).
std::error_code removeFile(const std::filesystem::path& file);
// A new folder of this user's only, named from `prefix` and a part nobody
// can guess, under `parent`.
std::error_code makePrivateFolder(const std::filesystem::path& parent, const std::string& prefix,
                                  std::filesystem::path& made);

// This program's process number.
long processId();

} // namespace compass::platform
