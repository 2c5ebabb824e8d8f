/*
 * Keeps polls at least two byte times apart at the current baud rate, and never closer than
 * kShortest. The owner sets a timer from timerIntervalMs() and asks admit() at each tick.
 */
#include "link/poll_pacer.h"

#include "link/line_settings.h"

#include <algorithm>

namespace compass {

namespace {

constexpr long long kBitsPerByte = 10;

} // namespace

PollPacer::PollPacer(int baud) {
    setBaud(baud);
}

void PollPacer::setBaud(int baud) {
    if (baud <= 0) {
        return;
    }
    baud_ = baud;
    // Two byte times, rounded up to the clock's tick.
    const long long perSecond = Clock::period::den / Clock::period::num;
    const long long ticks = (2 * kBitsPerByte * perSecond + baud - 1) / baud;
    interval_ = std::max(kShortest, Clock::duration(ticks));
}

bool PollPacer::setLineSettings(std::string_view settings) {
    const auto parsed = parseLineSettings(settings);
    if (!parsed) {
        return false;
    }
    setBaud(parsed->baud);
    return true;
}

int PollPacer::timerIntervalMs() const {
    // Rounded up, 2.08 ms to 3 ms, so the timer's period is never shorter than the interval
    // admit() checks.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(interval_);
    return static_cast<int>(ms.count());
}

bool PollPacer::admit(Clock::time_point now) {
    if (last_ && now - *last_ < interval_) {
        return false;
    }
    // Refused calls leave last_ alone, so they do not push the next poll back.
    last_ = now;
    return true;
}

} // namespace compass
