#pragma once

#include "console_common/bytes.h"
#include "logger/files/output_file.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace compass::logger {

// The raw file: every read of the line exactly as it came, with its arrival
// time. A text file, one line each:
//
//   compass-raw 1                       the format and its version
//   # protocol: 25                      header lines, "# key: value"
//   # line: 9600,N,8,1
//   # started: 2026-12-22T10:03:21.045+01:00
//   183520 AA 05 00 01 ... 3C           one line a read
//
// A read line is the arrival time in microseconds since the recording
// started (when the port was opened), then the read's bytes as two
// upper-case hex digits each, one space before each byte. Times never go
// back. A last line without its line end was cut off (the recorder was
// killed) and is not a read. Lines may end in CR LF as well (a file that
// went through an editor or a mail).
inline constexpr const char* kRawMagic = "compass-raw 1";
// The longest read a raw file holds; a read line is at most this long.
inline constexpr std::size_t kRawLongestRead = 65536;
inline constexpr std::size_t kRawLongestLine = 24 + 3 * kRawLongestRead;
// The latest time a read line may give, about 31 years: checked before any
// arithmetic is done with it.
inline constexpr std::chrono::microseconds kRawLatestOffset{1'000'000'000'000'000};
// The longest a read may come after the one before (or after the start): a
// day. A later one is a bad line, so that a replay never waits for years
// before it checks the rest of the file.
inline constexpr std::chrono::microseconds kRawLongestGap = std::chrono::hours(24);

struct RawRead {
    std::chrono::microseconds offset{};
    ByteBuffer bytes;

    friend bool operator==(const RawRead&, const RawRead&) = default;
};

// The text of one read line, with its line end.
std::string rawReadLine(std::chrono::microseconds offset, std::span<const std::uint8_t> bytes);

class RawWriter {
public:
    explicit RawWriter(OutputStream stream) : stream_(std::move(stream)) {}

    // The first lines: the magic and the header, in the order given.
    bool writeHeader(const std::vector<std::pair<std::string, std::string>>& header);
    // A read that came `offset` after the recording started. A read longer
    // than a line holds goes into several lines of the same time.
    bool write(std::chrono::microseconds offset, std::span<const std::uint8_t> bytes);
    bool close() { return stream_.close(); }
    void discardIfUnused() { stream_.discardIfUnused(); }
    const std::string& error() const { return stream_.error(); }

private:
    OutputStream stream_;
};

// Reads a raw file as it goes, never holding more than a line. The file is
// opened without following links or blocking and must be a regular file. A
// read line that is not one is skipped, with its number and why, and the
// reading goes on with the next line.
class RawReader {
public:
    struct End {};
    struct Skipped {
        std::size_t line = 0;
        std::string reason;
        friend bool operator==(const Skipped&, const Skipped&) = default;
    };
    // A read, the end, a skipped line, or the failure that ends the reading.
    using Next = std::variant<RawRead, End, Skipped, std::string>;

    static std::variant<std::unique_ptr<RawReader>, std::string>
    open(const std::filesystem::path& file);
    ~RawReader();
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;

    const std::map<std::string, std::string>& header() const { return header_; }
    Next next();
    // Whether the file ended in a line without its line end.
    bool cutOff() const { return cutOff_; }

private:
    RawReader(platform::File file, std::string name)
        : file_(std::move(file)), name_(std::move(name)) {}
    enum class Line { Whole, TooLong, End, Failed };
    // The next whole line without its end, into `text`; on a failure `text`
    // holds the reason. A line too long is passed over to its end.
    Line line(std::string& text);
    Line fill(std::string& text);
    Next readLine(const std::string& text);
    std::string problem(const std::string& what) const;

    platform::File file_;
    std::string name_;
    std::string buffer_;
    std::size_t lineNumber_ = 0;
    bool atEnd_ = false;
    bool passingOver_ = false; // within a line too long, up to its end
    bool cutOff_ = false;
    std::map<std::string, std::string> header_;
    // The first line after the header, met while reading the header.
    std::optional<std::pair<Line, std::string>> pending_;
    std::chrono::microseconds lastOffset_{};
};

} // namespace compass::logger
