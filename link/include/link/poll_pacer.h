#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace compass {

// Paces the intake's poll tick to the line. A fixed 2 ms poll cuts frames
// apart at 1200 and 2400 baud, where one byte takes 8.3 and 4.2 ms, because
// two polls between two bytes see the same count. The interval is the larger
// of 2 ms and two byte times at the current baud rate (10 bits a byte), and a
// tick that comes sooner than that after the last one is skipped, so a late
// timer never fires a burst of catch-up ticks.
class PollPacer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kShortest = std::chrono::milliseconds(2);

    explicit PollPacer(int baud = 9600);

    // Rates of 0 and below leave the pacing as it was.
    void setBaud(int baud);
    // Takes the rate of a line setting such as "1200,N,8,1"; false, and
    // nothing changes, when the text holds none.
    bool setLineSettings(std::string_view settings);

    int baud() const { return baud_; }
    Clock::duration interval() const { return interval_; }
    // The interval in whole milliseconds for a timer, never shorter than interval().
    int timerIntervalMs() const;

    // True when a tick may run at `now`, which then counts as the last tick.
    bool admit(Clock::time_point now);

private:
    int baud_ = 9600;
    Clock::duration interval_ = kShortest;
    std::optional<Clock::time_point> last_;
};

} // namespace compass
