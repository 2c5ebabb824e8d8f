/*
 * Turns a capture file into a list of X and Y samples, failing on the first line it cannot accept.
 * The file is read in pieces into a pending buffer, whole lines are cut from it, and each goes
 * through a small parser that consumes a string view from the front. The parser's verdict either
 * adds a sample or ends the read with a message. Every failure empties the output, so a caller
 * never sees part of a file.
 */
#include "solver/capture_file.h"

#include "platform/safe_file.h"

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace compass {

namespace {

// OutOfRange is kept apart from Other so that a well-formed number no double can hold gets its own
// message.
enum class LineKind { Capture, Other, OutOfRange };

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

void skipBlanks(std::string_view& s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
}

// A start at or past the end gives 0, so callers may pass the position after a point or an
// exponent letter without checking it first.
std::size_t digitsAt(std::string_view s, std::size_t at) {
    std::size_t n = 0;
    while (at + n < s.size() && isDigit(s[at + n])) {
        ++n;
    }
    return n;
}

bool takeChar(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) {
        return false;
    }
    s.remove_prefix(1);
    return true;
}

// [+-]digits[.digits][(e|E)[+-]digits], checked here so that from_chars sees
// only plain decimal numbers (no "inf", no "nan", no hex).
LineKind takeNumber(std::string_view& s, double& value) {
    // `end` moves over the number while `s` stays whole. For "-1.5e3" it goes to 1 after the sign,
    // 2 after the whole part, 4 after the fraction and 6 after the exponent.
    std::size_t end = 0;
    if (end < s.size() && (s[end] == '+' || s[end] == '-')) {
        ++end;
    }
    const std::size_t whole = digitsAt(s, end);
    if (whole == 0) {
        return LineKind::Other;
    }
    end += whole;
    if (end < s.size() && s[end] == '.') {
        const std::size_t fraction = digitsAt(s, end + 1);
        if (fraction == 0) {
            return LineKind::Other;
        }
        end += 1 + fraction;
    }
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < s.size() && (s[exponent] == '+' || s[exponent] == '-')) {
            ++exponent;
        }
        const std::size_t digits = digitsAt(s, exponent);
        if (digits == 0) {
            return LineKind::Other;
        }
        end = exponent + digits;
    }
    // from_chars takes no leading plus.
    const std::size_t from = s.front() == '+' ? 1 : 0;
    const auto [ptr, ec] = std::from_chars(s.data() + from, s.data() + end, value);
    if (ec == std::errc::result_out_of_range) {
        return LineKind::OutOfRange;
    }
    if (ec != std::errc{} || ptr != s.data() + end) {
        return LineKind::Other;
    }
    // The view advances only on success, past the number alone; what follows is left to the
    // caller.
    s.remove_prefix(end);
    return LineKind::Capture;
}

// Blanks are optional at every step, so "100000X 7 Y 8" parses although the counter touches the X.
// The counter's value is not used. On failure `sample` may already hold a new x, so it counts only
// with Capture.
LineKind parseCaptureLine(std::string_view s, CaptureSample& sample) {
    skipBlanks(s);
    const std::size_t counter = digitsAt(s, 0);
    if (counter == 0) {
        return LineKind::Other;
    }
    s.remove_prefix(counter);
    skipBlanks(s);
    if (!takeChar(s, 'X')) {
        return LineKind::Other;
    }
    skipBlanks(s);
    if (const LineKind kind = takeNumber(s, sample.x); kind != LineKind::Capture) {
        return kind;
    }
    skipBlanks(s);
    if (!takeChar(s, 'Y')) {
        return LineKind::Other;
    }
    skipBlanks(s);
    if (const LineKind kind = takeNumber(s, sample.y); kind != LineKind::Capture) {
        return kind;
    }
    skipBlanks(s);
    return s.empty() ? LineKind::Capture : LineKind::Other;
}

} // namespace

SolveStatus readCaptureFile(const std::filesystem::path& file, std::vector<CaptureSample>& samples,
                            const CaptureFileLimits& limits) {
    samples.clear();
    const auto fail = [&samples](std::string why) {
        samples.clear();
        return SolveStatus::failure(std::move(why));
    };
    const auto tooLongLine = [&limits](std::size_t number) {
        return "标定文件第 " + std::to_string(number) + " 行超过 " +
               std::to_string(limits.lineBytes) + " 字节";
    };
    SafeFile in = SafeFile::open(file, SafeFile::Mode::Read);
    if (!in.valid()) {
        return fail("无法打开标定文件：" + in.error());
    }

    // Read in pieces, so that only the line being cut is held beside the samples.
    std::string pending;
    std::size_t total = 0;
    std::size_t lineNumber = 0;
    bool ended = false;
    std::string chunk(65536, '\0');
    while (!ended) {
        std::error_code error;
        const auto n = in.file().read(chunk.data(), chunk.size(), error);
        if (n < 0) {
            return fail("标定文件读取失败");
        }
        if (n == 0) {
            ended = true;
        } else {
            // The total is checked before the piece is appended, so a piece that crosses the bound
            // never reaches `pending`.
            total += static_cast<std::size_t>(n);
            if (total > limits.bytes) {
                return fail("标定文件超过 " + std::to_string(limits.bytes) + " 字节");
            }
            pending.append(chunk.data(), static_cast<std::size_t>(n));
        }
        std::size_t from = 0;
        // After the end of the file, what remains without a newline is parsed as the last line. A
        // file ending in a newline leaves nothing here, so no empty line is counted.
        while (from < pending.size()) {
            const std::size_t newline = pending.find('\n', from);
            if (newline == std::string::npos && !ended) {
                break; // the rest of this line comes with the next piece
            }
            const std::size_t to = newline == std::string::npos ? pending.size() : newline;
            std::string_view line(pending.data() + from, to - from);
            from = newline == std::string::npos ? pending.size() : newline + 1;
            if (++lineNumber > limits.lines) {
                return fail("标定文件超过 " + std::to_string(limits.lines) + " 行");
            }
            // The CR goes before the length check, because the line bound leaves out the line end.
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            if (line.size() > limits.lineBytes) {
                return fail(tooLongLine(lineNumber));
            }
            CaptureSample sample;
            switch (parseCaptureLine(line, sample)) {
            case LineKind::Capture:
                samples.push_back(sample);
                break;
            case LineKind::OutOfRange:
                return fail("标定文件第 " + std::to_string(lineNumber) + " 行的数超出范围");
            case LineKind::Other:
                return fail("标定文件第 " + std::to_string(lineNumber) + " 行不是采集数据行");
            }
        }
        // `line` points into `pending`, so the erase must wait until the cut lines are parsed.
        // Doing it once per piece also avoids shifting the buffer for every line.
        pending.erase(0, from);
        // An unended line is held only up to the bound (and a CR after it).
        if (pending.size() > limits.lineBytes + 1) {
            // The unfinished line has not been counted yet, hence the plus one. With a bound of
            // 64, 65 bytes may still be 64 and a CR, but 66 cannot fit.
            return fail(tooLongLine(lineNumber + 1));
        }
    }
    return SolveStatus::success();
}

} // namespace compass
