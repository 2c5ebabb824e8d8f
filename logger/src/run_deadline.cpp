#include "logger/run_deadline.h"

#include <algorithm>

namespace compass::logger {

RunDeadline::RunDeadline(Clock::time_point start, double seconds)
    : deadline_(start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(std::max(seconds, 0.0)))) {}

std::chrono::milliseconds RunDeadline::nextWait(Clock::time_point now) const {
    if (due(now)) {
        return std::chrono::milliseconds::zero();
    }
    // Rounded up: a wait that ends short of the deadline only costs one more look.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now);
    return std::min(left, kLongestStep);
}

} // namespace compass::logger
