/*
 * Turns timed reads of bytes into lines of text and back, so that a recording can be replayed read
 * by read. Writing builds the text in memory and hands it to the stream in one call. Reading
 * starts in open(), which checks the file, the first line and the header, and parks the first line
 * after the header in pending_. next() takes that line first and then pulls further ones through
 * line() and fill(), and readLine() parses them. A malformed line comes back as Skipped and
 * reading can go on, while a failed file read comes back as a message.
 */
#include "logger/files/raw_file.h"

#include "platform/utf8_path.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace compass::logger {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

// Gives the time in decimal, then a space and two upper-case digits for each byte: offset 10 with
// bytes AA and 05 becomes "10 AA 05" and a newline.
std::string rawReadLine(std::chrono::microseconds offset, std::span<const std::uint8_t> bytes) {
    std::string line = std::to_string(offset.count());
    line.reserve(line.size() + 3 * bytes.size() + 1);
    for (const std::uint8_t byte : bytes) {
        line += ' ';
        line += kHex[byte >> 4];
        line += kHex[byte & 0x0F];
    }
    line += '\n';
    return line;
}

bool RawWriter::writeHeader(const std::vector<std::pair<std::string, std::string>>& header) {
    std::string text = kRawMagic;
    text += '\n';
    for (const auto& [key, value] : header) {
        text += "# " + key + ": " + value + "\n";
    }
    return stream_.write(text);
}

bool RawWriter::write(std::chrono::microseconds offset, std::span<const std::uint8_t> bytes) {
    // A negative time is raised to 0, because readLine() refuses a line that starts with a minus
    // sign.
    const auto at = std::max(offset, std::chrono::microseconds(0));
    std::string text;
    // A read longer than kRawLongestRead is split into lines that all carry the same time, the
    // last one holding the remainder. The reader returns them as separate reads.
    for (std::size_t from = 0; from < bytes.size(); from += kRawLongestRead) {
        text +=
            rawReadLine(at, bytes.subspan(from, std::min(kRawLongestRead, bytes.size() - from)));
    }
    return stream_.write(text);
}

std::variant<std::unique_ptr<RawReader>, std::string>
RawReader::open(const std::filesystem::path& file) {
    const std::string name = platform::utf8Of(file);
    using platform::File;
    std::error_code error;
    File opened =
        File::open(file, File::Access::Read, File::Creation::Existing, File::Links::Refuse, error);
    if (error) {
        if (error == std::errc::too_many_symbolic_link_levels) {
            return name + ": is a symbolic link; give the file itself";
        }
        return name + ": " + error.message();
    }
    platform::FileStatus info;
    if (opened.status(info) || info.kind != platform::FileStatus::Kind::Regular) {
        return name + ": not a regular file";
    }
    // Comes after the check above, so that a FIFO or a directory has been turned away before any
    // blocking read.
    opened.setBlocking();
    std::unique_ptr<RawReader> reader(new RawReader(std::move(opened), name));

    std::string text;
    const Line first = reader->line(text);
    if (first == Line::TooLong) {
        return name + ": not a raw file (its first line is not \"" + kRawMagic + "\")";
    }
    if (first != Line::Whole) {
        // line() leaves the text empty at the end of the file and puts the failure message there
        // otherwise, which is how the two are told apart here.
        return text.empty() ? name + ": empty, not a raw file" : text;
    }
    if (text != kRawMagic) {
        return name + ": not a raw file (its first line is not \"" + kRawMagic + "\")";
    }
    // Header lines up to the first read, which next() then starts with.
    while (true) {
        const Line got = reader->line(text);
        if (got == Line::Failed) {
            return text;
        }
        if (got == Line::End) {
            break;
        }
        if (got == Line::TooLong) {
            // A read line (a header line is short); next() skips it.
            reader->pending_.emplace(Line::TooLong, std::string());
            break;
        }
        // Anything not starting with '#', even an empty line, ends the header. A '#' line further
        // down is therefore taken for a read line and skipped for lacking a time.
        if (!text.starts_with('#')) {
            reader->pending_.emplace(Line::Whole, std::move(text));
            break;
        }
        const std::size_t colon = text.find(": ");
        // The "# " at the start also guarantees that the colon is at position 2 or later, so colon
        // - 2 below cannot wrap around.
        if (!text.starts_with("# ") || colon == std::string::npos) {
            return reader->problem("a header line is \"# key: value\"");
        }
        // For "# protocol: 20" the colon is at 10, giving the key "protocol" and the value "20".
        // The split is at the first ": ", so a value may contain another, and a repeated key keeps
        // its last value.
        reader->header_[text.substr(2, colon - 2)] = text.substr(colon + 2);
    }
    return reader;
}

RawReader::~RawReader() = default;

std::string RawReader::problem(const std::string& what) const {
    return name_ + ", line " + std::to_string(lineNumber_) + ": " + what;
}

// Returns the next line without its line ending. The text holds the line for Whole, the message
// for Failed and nothing for End; after TooLong it must not be used as a line.
RawReader::Line RawReader::line(std::string& text) {
    std::size_t searched = 0;
    while (true) {
        const std::size_t end = buffer_.find('\n', searched);
        if (end != std::string::npos) {
            ++lineNumber_;
            // The flag is cleared together with the line it belongs to; left set, it would make
            // every later line TooLong.
            const bool tooLong = std::exchange(passingOver_, false);
            text.assign(buffer_, 0, end);
            buffer_.erase(0, end + 1);
            if (!text.empty() && text.back() == '\r') {
                text.pop_back();
            }
            return tooLong || text.size() > kRawLongestLine ? Line::TooLong : Line::Whole;
        }
        // Reached when the buffer holds no newline, so memory stays within kRawLongestLine plus
        // one chunk however long the line is.
        if (buffer_.size() > kRawLongestLine) {
            // Only the line's end is looked for from here on.
            passingOver_ = true;
            buffer_.clear();
        }
        // What has been searched is not searched again after the next chunk arrives.
        searched = buffer_.size();
        if (atEnd_) {
            // Bytes without a newline are dropped rather than returned, because a shortened line
            // can still look valid: "20 AA 05" cut to "20 AA" would parse as a read.
            cutOff_ = !buffer_.empty() || passingOver_;
            buffer_.clear();
            text.clear();
            return Line::End;
        }
        if (const Line got = fill(text); got != Line::Whole) {
            return got;
        }
    }
}

// More of the file into the buffer; Whole when that worked or the end came.
RawReader::Line RawReader::fill(std::string& text) {
    std::array<char, 65536> chunk{};
    while (true) {
        std::error_code error;
        const auto n = file_.read(chunk.data(), chunk.size(), error);
        if (n < 0) {
            text = name_ + ": " + error.message();
            return Line::Failed;
        }
        atEnd_ = n == 0;
        buffer_.append(chunk.data(), static_cast<std::size_t>(n));
        return Line::Whole;
    }
}

RawReader::Next RawReader::next() {
    std::string text;
    Line got = Line::Whole;
    // No line is read between open() parking this one and its use here, so lineNumber_ still fits
    // it.
    if (pending_) {
        got = pending_->first;
        text = std::move(pending_->second);
        pending_.reset();
    } else {
        got = line(text);
    }
    switch (got) {
    case Line::End:
        return End{};
    case Line::Failed:
        return text;
    case Line::TooLong:
        return Skipped{lineNumber_, "longer than any read line"};
    case Line::Whole:
        break;
    }
    return readLine(text);
}

RawReader::Next RawReader::readLine(const std::string& text) {
    const auto skip = [this](const char* why) { return Skipped{lineNumber_, why}; };
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // Parsing into an unsigned number would refuse the minus sign anyway, but as a missing time;
    // this gives the more exact reason.
    if (begin != end && *begin == '-') {
        return skip("a negative time");
    }
    // Unsigned, so that the range is checked before the time is used at all.
    unsigned long long micros = 0;
    const auto [afterTime, error] = std::from_chars(begin, end, micros);
    if (error == std::errc::result_out_of_range ||
        (error == std::errc() &&
         micros > static_cast<unsigned long long>(kRawLatestOffset.count()))) {
        return skip("a time out of range");
    }
    if (error != std::errc() || afterTime == begin) {
        return skip("a read line starts with its time in microseconds");
    }
    RawRead read{std::chrono::microseconds(static_cast<long long>(micros)), {}};
    // Equal times pass, which the lines of one split read need.
    if (read.offset < lastOffset_) {
        return skip("the time goes back");
    }
    // The check above keeps this difference from being negative.
    if (read.offset - lastOffset_ > kRawLongestGap) {
        return skip("more than a day after the read before");
    }
    const char* at = afterTime;
    read.bytes.reserve(static_cast<std::size_t>(end - at) / 3);
    while (at != end) {
        // The length is tested first, so that at[1] and at[2] are not read past the end. In "10
        // AAB" the lone B is left over, and in "10  AA" the second space is no digit; both lines
        // are skipped whole.
        if (end - at < 3 || at[0] != ' ' || hexDigit(at[1]) < 0 || hexDigit(at[2]) < 0) {
            return skip("bytes are written as a space and two hex digits each");
        }
        read.bytes.push_back(static_cast<std::uint8_t>(hexDigit(at[1]) * 16 + hexDigit(at[2])));
        at += 3;
    }
    if (read.bytes.empty()) {
        return skip("a read without bytes");
    }
    // Moved on for accepted reads alone, so a skipped line with a wrong time does not affect how
    // the following lines are judged.
    lastOffset_ = read.offset;
    return read;
}

} // namespace compass::logger
