// The end of a run after --seconds, on a scripted clock: every step is one a
// timer takes, and the run ends neither early nor never, up to the longest
// time the option accepts.
#include "logger/run_deadline.h"

#include <climits>
#include <gtest/gtest.h>

namespace compass::logger {
namespace {

using namespace std::chrono_literals;

TEST(RunDeadline, LongRunsEndAtTheirTimeInStepsATimerTakes) {
    const RunDeadline::Clock::time_point start{123456789ms};
    for (const double seconds : {2.0, 0.0005, 4294968.0, 2592000.0, 1e7}) {
        SCOPED_TRACE(seconds);
        const RunDeadline deadline(start, seconds);
        const auto total = std::chrono::duration_cast<RunDeadline::Clock::duration>(
            std::chrono::duration<double>(seconds));
        EXPECT_EQ(deadline.deadline() - start, total);

        // Waited out step by step, as the run's timer does: no step is beyond
        // what a timer's int of milliseconds holds, none is zero or negative
        // before the end, and the end comes at the deadline.
        auto now = start;
        long long steps = 0;
        while (!deadline.due(now)) {
            const auto wait = deadline.nextWait(now);
            ASSERT_GT(wait.count(), 0);
            ASSERT_LE(wait.count(), INT_MAX);
            ASSERT_LE(wait, RunDeadline::kLongestStep);
            now += wait;
            ASSERT_LT(++steps, 10'000) << "the run never ends";
        }
        EXPECT_GE(now - start, total) << "never early";
        EXPECT_LT(now - start, total + 1ms) << "nor late";
        EXPECT_EQ(deadline.nextWait(now), 0ms);
        EXPECT_FALSE(deadline.due(start + total - 1us));
    }
}

} // namespace
} // namespace compass::logger
