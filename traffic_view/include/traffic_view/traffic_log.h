#pragma once

#include "console_common/bytes.h"
#include "console_core/reading_sink.h"
#include "platform/io_status.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace compass {

// What one line of the traffic view was.
enum class TrafficKind {
    Good,        // "正确": a frame that decoded and is plausible
    WrongLength, // "长度错误": a read not one frame long
    BadChecksum, // "校验错误": one frame long, its checksum fails
    Suspect,     // "可疑": a frame that decoded, with values no module sends
    Sent,        // "发送": a command that went out
};

std::string_view trafficKindText(TrafficKind kind);

// Milliseconds since local midnight.
using TimeOfDayMs = std::uint32_t;

// Where a moment of the line clock falls on the local clock. Tests give a
// fixed one.
using TrafficClock = std::function<TimeOfDayMs(LineClock::time_point)>;
TrafficClock localTrafficClock();

struct TrafficLine {
    TimeOfDayMs time = 0;
    TrafficKind kind = TrafficKind::Good;
    ByteBuffer bytes;
};

// A line as the log holds it: a view that drew it keeps it, after the log let
// it go, until the view draws again.
using SharedTrafficLine = std::shared_ptr<const TrafficLine>;

// "HH:MM:SS.mmm".
std::string timeOfDayText(TimeOfDayMs time);
// Two upper-case hex digits a byte, one space between two: "0A 1F 00".
std::string paddedHex(std::span<const std::uint8_t> bytes);
// The line as the view shows it and a saved file holds it: the time, the
// kind and the bytes, two spaces between them, the kind filled to the width
// of the widest kind (4 CJK characters, 8 columns) so that the bytes line up.
std::string trafficLineText(const TrafficLine& line);
// The lines, one a line as shown, each ended by a line feed: a copy's text.
std::string trafficText(std::span<const TrafficLine* const> lines);

// The traffic view's lines without a display: every read that came and every
// command sent, newest last, at most kMostLines of them and at most
// kMostBytes of bytes among them (the oldest go first), so that a line of
// noise in reads of 4 KB cannot take the memory. A pause holds the lines
// shown at that moment while the new ones are still kept; going on shows
// the kept ones again.
class TrafficLog final : public ReadingSink {
public:
    static constexpr std::size_t kMostLines = 10000;
    static constexpr std::size_t kMostBytes = std::size_t{2} << 20;

    explicit TrafficLog(TrafficClock clock = localTrafficClock());

    void accepted(const AcceptedReading& reading) override;
    void rejected(const RejectedRead& read) override;
    void sent(const SentCommand& command) override;

    void add(TrafficLine line);

    // The lines shown, oldest first: those kept, or while paused those at the pause.
    std::size_t size() const { return shown().size(); }
    const TrafficLine& line(std::size_t i) const { return *shown()[i]; }
    const SharedTrafficLine& sharedLine(std::size_t i) const { return shown()[i]; }
    // The number of the oldest line shown, counting every line ever added
    // from 0: with size(), what a view needs to follow the lines as they
    // come and go without redrawing them all.
    std::uint64_t firstNumber() const { return paused_ ? frozenFirst_ : first_; }
    // Lines added since the pause; 0 while not paused.
    std::uint64_t newSincePause() const {
        return paused_ ? first_ + lines_.size() - frozenEnd_ : 0;
    }

    bool paused() const { return paused_; }
    void setPaused(bool paused);

    // The shown lines at `rows` (in the order given; rows past the end are
    // left out), one a line as shown, each ended by a line feed.
    std::string text(std::span<const std::size_t> rows) const;
    // All the shown lines to `file` in UTF-8, one a line, each ended by CR
    // LF as the consoles' other files are; an existing file is replaced only
    // by a whole one.
    IoStatus save(const std::filesystem::path& file) const;

    // Goes up with every change of what is shown.
    std::uint64_t revision() const { return revision_; }

private:
    const std::deque<SharedTrafficLine>& shown() const { return paused_ ? frozen_ : lines_; }

    TrafficClock clock_;
    std::deque<SharedTrafficLine> lines_;
    std::uint64_t first_ = 0; // the number of lines_.front()
    std::size_t bytes_ = 0;   // in lines_
    bool paused_ = false;
    std::deque<SharedTrafficLine> frozen_;
    std::uint64_t frozenFirst_ = 0;
    std::uint64_t frozenEnd_ = 0;
    std::uint64_t revision_ = 0;
};

} // namespace compass
