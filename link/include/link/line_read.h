#pragma once

#include "console_common/bytes.h"

#include <chrono>

namespace compass {

// The clock the line is timed on: monotonic, so a change of the wall clock
// never ends or joins a read.
using LineClock = std::chrono::steady_clock;

// One read of the line: every byte that came without a quiet interval between
// two of them, first received first.
struct LineRead {
    ByteBuffer bytes;
    LineClock::time_point firstArrival{}; // when the first piece was read
    LineClock::time_point lastArrival{};  // when the last piece was read
    // Ended because it reached the bound on a read, not by a pause: the line
    // never went quiet (noise, a device that floods bytes).
    bool reachedBound = false;

    friend bool operator==(const LineRead&, const LineRead&) = default;
};

} // namespace compass
