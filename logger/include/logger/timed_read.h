#pragma once

#include "console_common/bytes.h"

#include <chrono>
#include <functional>

namespace compass::logger {

using SteadyClock = std::chrono::steady_clock;

// One read of the line: the bytes that came together, and when the last of
// them arrived on the monotonic clock.
struct TimedRead {
    ByteBuffer bytes;
    SteadyClock::time_point arrival;
};

// Where the logger's reads come from. A source cuts the line into reads where
// it went quiet and hands each finished read on, in order, on the thread that
// started it.
class ReadSource {
public:
    virtual ~ReadSource() = default;
    virtual void start(std::function<void(TimedRead)> onRead) = 0;
    virtual void stop() = 0;
};

} // namespace compass::logger
