/*
 * Turns every read and sent command into a time-stamped line and keeps a bounded history of them.
 * The three sink methods all end in add(), which drops lines from the front once a bound is
 * passed. A pause takes a second list of pointers to the same lines, and text() and save() read
 * whichever list is shown. Both format through trafficLineText(), so a copy and a saved file
 * differ only in their line ends. Nothing here locks, so calls on one log must not overlap between
 * threads.
 */
#include "traffic_view/traffic_log.h"

#include "console_common/whole_file.h"
#include "platform/local_time.h"
#include "protocol/protocol_description.h"
#include "traffic_view/traffic_texts.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace compass {

namespace text = traffic_text;

std::string_view trafficKindText(TrafficKind kind) {
    switch (kind) {
    case TrafficKind::Good:
        return text::kGood;
    case TrafficKind::WrongLength:
        return text::kWrongLength;
    case TrafficKind::BadChecksum:
        return text::kBadChecksum;
    case TrafficKind::Suspect:
        return text::kSuspect;
    case TrafficKind::Sent:
        return text::kSent;
    }
    // Reached only by a value outside the enumerators.
    return {};
}

TrafficClock localTrafficClock() {
    return [](LineClock::time_point at) -> TimeOfDayMs {
        using namespace std::chrono;
        // The two clocks share no origin, so the moment's age is taken on the line clock and
        // subtracted from the wall time: a read that came 30 ms ago gets now minus 30 ms.
        const auto wall =
            system_clock::now() - duration_cast<system_clock::duration>(LineClock::now() - at);
        const auto second = floor<seconds>(wall);
        const std::time_t t = system_clock::to_time_t(second);
        std::tm local{};
        long offset = 0;
        // Without a local time the line is still kept, stamped as midnight.
        if (!platform::localParts(t, local, offset)) {
            return 0;
        }
        const auto ms = duration_cast<milliseconds>(wall - second).count();
        // 12:34:56.789 gives ((12 * 60 + 34) * 60 + 56) * 1000 + 789 = 45,296,789.
        return static_cast<TimeOfDayMs>(
            ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
    };
}

std::string timeOfDayText(TimeOfDayMs time) {
    char buffer[16];
    // The remainders bound every field, so the text is always 12 characters and fits the buffer
    // with its terminator.
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u.%03u", time / 3'600'000 % 100,
                  time / 60'000 % 60, time / 1000 % 60, time % 1000);
    return buffer;
}

std::string paddedHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        if (!hex.empty()) {
            hex += ' ';
        }
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

std::string trafficLineText(const TrafficLine& line) {
    // A CJK character takes two columns; the widest kind has four.
    constexpr std::size_t kKindColumns = 8;
    const std::string_view kind = trafficKindText(line.kind);
    const std::size_t characters = kind.size() / 3; // each kind is CJK, 3 bytes a character
    std::string text = timeOfDayText(line.time);
    text += "  ";
    text += kind;
    // "正确" is 6 bytes, so 2 characters and 8 - 4 + 2 = 6 spaces; "长度错误" is 4 characters and gets
    // 2. The sum is unsigned and would wrap for a kind of more than five characters.
    text.append(kKindColumns - 2 * characters + 2, ' ');
    text += paddedHex(line.bytes);
    return text;
}

TrafficLog::TrafficLog(TrafficClock clock) : clock_(std::move(clock)) {}

void TrafficLog::accepted(const AcceptedReading& reading) {
    const TrafficKind kind =
        isPlausible(reading.reading) ? TrafficKind::Good : TrafficKind::Suspect;
    add(TrafficLine{clock_(reading.arrival), kind,
                    ByteBuffer(reading.frame.begin(), reading.frame.end())});
}

void TrafficLog::rejected(const RejectedRead& read) {
    // Any rejection that is not one of length is shown as a checksum failure.
    const TrafficKind kind =
        read.kind == Rejection::Kind::Length ? TrafficKind::WrongLength : TrafficKind::BadChecksum;
    add(TrafficLine{clock_(read.arrival), kind, ByteBuffer(read.bytes.begin(), read.bytes.end())});
}

void TrafficLog::sent(const SentCommand& command) {
    add(TrafficLine{clock_(command.at), TrafficKind::Sent,
                    ByteBuffer(command.bytes.begin(), command.bytes.end())});
}

void TrafficLog::add(TrafficLine line) {
    // Counted before the move below takes the bytes out of `line`.
    bytes_ += line.bytes.size();
    lines_.push_back(std::make_shared<const TrafficLine>(std::move(line)));
    // The newest line stays, however long it is.
    while (lines_.size() > kMostLines || (bytes_ > kMostBytes && lines_.size() > 1)) {
        bytes_ -= lines_.front()->bytes.size();
        lines_.pop_front();
        // Moves with each line dropped, so a line's number stays the same for as long as it is
        // kept.
        ++first_;
    }
    // While paused the shown lines have not changed, so a view has nothing to redraw.
    if (!paused_) {
        ++revision_;
    }
}

void TrafficLog::setPaused(bool paused) {
    // Pausing twice must not take a new snapshot, which would lose the held lines and restart the
    // count of new ones.
    if (paused == paused_) {
        return;
    }
    paused_ = paused;
    if (paused) {
        // Copies pointers, not bytes. The held lines outlive their removal from lines_, so a long
        // pause can keep up to two full histories in memory.
        frozen_ = lines_;
        frozenFirst_ = first_;
        // One past the newest line's number, the point from which newSincePause() counts.
        frozenEnd_ = first_ + lines_.size();
    } else {
        frozen_.clear();
        frozen_.shrink_to_fit();
    }
    ++revision_;
}

std::string trafficText(std::span<const TrafficLine* const> lines) {
    std::string out;
    for (const TrafficLine* l : lines) {
        out += trafficLineText(*l);
        out += '\n';
    }
    return out;
}

std::string TrafficLog::text(std::span<const std::size_t> rows) const {
    std::vector<const TrafficLine*> lines;
    for (std::size_t row : rows) {
        if (row < size()) {
            lines.push_back(&line(row));
        }
    }
    return trafficText(lines);
}

IoStatus TrafficLog::save(const std::filesystem::path& file) const {
    std::string bytes;
    for (const SharedTrafficLine& l : shown()) {
        bytes += trafficLineText(*l);
        bytes += "\r\n";
    }
    return replaceWholeFile(file, bytes);
}

} // namespace compass
