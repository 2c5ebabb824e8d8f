#pragma once

#include "link/line_read.h"
#include "logger/frame_check.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace compass::logger {

using WallClock = std::chrono::system_clock;

// A moment as the rows stamp it: the wall clock and the local offset from UTC
// that held then.
struct RowTime {
    WallClock::time_point wall;
    int utcOffsetSeconds = 0;
};

// ISO 8601 with milliseconds and the offset: "2026-12-22T10:03:21.045+01:00".
std::string isoTime(const RowTime& time);

// Turns the monotonic arrival times of reads into wall-clock times: one pair
// of readings of both clocks, taken at start, so that rows keep the order and
// spacing the reads had even when the wall clock is set meanwhile.
class ArrivalClock {
public:
    ArrivalClock(WallClock::time_point wall, LineClock::time_point steady)
        : wall_(wall), steady_(steady) {}
    static ArrivalClock now() { return ArrivalClock(WallClock::now(), LineClock::now()); }

    // The local offset is the system's at that moment.
    RowTime at(LineClock::time_point arrival) const;
    LineClock::time_point start() const { return steady_; }

private:
    WallClock::time_point wall_;
    LineClock::time_point steady_;
};

// One row of the output: an accepted frame, or with the error rows on, a
// rejected read. Every read counts in the sequence, so a gap between two
// frames' numbers shows where reads were rejected.
struct LogRow {
    RowTime time;
    std::uint64_t sequence = 0;
    CheckedRead content;
    const ProtocolDescription* protocol = nullptr; // whose columns a decoded frame fills
};

} // namespace compass::logger
