#pragma once

#include <chrono>

namespace compass::logger {

// The end of a run after --seconds (up to 10^7 s, some 115 days), kept as a
// deadline on the monotonic clock and reached in steps that any timer takes:
// a timer's interval in milliseconds is an int, which holds less than 25
// days, and an interval past it would wrap round to a negative or a short one.
class RunDeadline {
public:
    using Clock = std::chrono::steady_clock;
    // The longest single wait; the run checks the deadline at least this often.
    static constexpr std::chrono::milliseconds kLongestStep = std::chrono::hours(1);

    RunDeadline(Clock::time_point start, double seconds);

    bool due(Clock::time_point now) const { return now >= deadline_; }
    // How long to wait before the next look: the time left, at most one step;
    // zero once due.
    std::chrono::milliseconds nextWait(Clock::time_point now) const;
    Clock::time_point deadline() const { return deadline_; }

private:
    Clock::time_point deadline_;
};

} // namespace compass::logger
