#pragma once

#include "platform/file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace compass::logger {

// A file as the system knows it, whatever name reached it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Where rows or raw reads go: a file of our own or an inherited descriptor
// (standard output). Every write goes out whole or not at all.
class OutputStream {
public:
    // Creates the file, or takes an existing empty one: never a link, a FIFO,
    // a device or a file with other names, and never one that holds data, so
    // an earlier run's log is not lost to a repeated command. A file that
    // holds exactly `ownStart` (the header this run writes first, left alone
    // by a run that recorded nothing) counts as empty: it is cut to nothing
    // and written on.
    static std::variant<OutputStream, std::string> create(const std::filesystem::path& file,
                                                          std::string_view ownStart = {});
    static OutputStream standardOutput();

    OutputStream(OutputStream&& other) noexcept;
    OutputStream& operator=(OutputStream&& other) noexcept;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    ~OutputStream();

    // False, and the reason in error(), once a write has failed. A write cut
    // short (a full disk) is taken back from a file of our own, so the file
    // ends with the last whole write.
    bool write(std::string_view text);
    // Flushes to the disk and closes; false when that failed.
    bool close();
    // Removes a file this stream created and nothing was written to, as when
    // the run fails before it starts; closes it in any case.
    void discardIfUnused();

    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }
    // Empty for a descriptor that is no regular file (a pipe, a terminal).
    std::optional<FileIdentity> identity() const;

private:
    OutputStream(platform::File file, bool owned, std::string name)
        : file_(std::move(file)), owned_(owned), name_(std::move(name)) {}

    platform::File file_;
    bool owned_ = false;
    bool created_ = false;
    std::uint64_t written_ = 0;
    std::string name_;
    std::string error_;
};

} // namespace compass::logger
