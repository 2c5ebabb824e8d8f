#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace compass::logger {

// Where rows or raw reads go: a file of our own or an inherited descriptor
// (standard output). Every write goes out whole or reports failure.
class OutputStream {
public:
    // Creates the file, or takes an existing empty one: never a link, a FIFO,
    // a device or a file with other names, and never one that holds data, so
    // an earlier run's log is not lost to a repeated command.
    static std::variant<OutputStream, std::string> create(const std::filesystem::path& file);
    static OutputStream standardOutput();

    OutputStream(OutputStream&& other) noexcept;
    OutputStream& operator=(OutputStream&& other) noexcept;
    ~OutputStream();

    // False, and the reason in error(), once a write has failed.
    bool write(std::string_view text);
    // Flushes to the disk and closes; false when that failed.
    bool close();

    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }

private:
    OutputStream(int descriptor, bool owned, std::string name)
        : descriptor_(descriptor), owned_(owned), name_(std::move(name)) {}

    int descriptor_ = -1;
    bool owned_ = false;
    std::string name_;
    std::string error_;
};

} // namespace compass::logger
