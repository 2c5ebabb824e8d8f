#include "logger/files/raw_file.h"
#include "sim/replay.h"

#include <gtest/gtest.h>

namespace compass::sim {
namespace {

using namespace std::chrono;

TEST(ReplaySchedule, ReadsAreDueAtTheirTimeOverTheSpeed) {
    const Clock::time_point begin = Clock::now();
    EXPECT_EQ(ReplaySchedule(1, begin).due(microseconds(1500)), begin + microseconds(1500));
    EXPECT_EQ(ReplaySchedule(2, begin).due(microseconds(1500)), begin + microseconds(750));
    EXPECT_EQ(ReplaySchedule(0.5, begin).due(seconds(3)), begin + seconds(6));
}

// The latest time a raw file may hold, at the slowest speed, would overflow
// the clock; such a read is never due, and nothing wraps round to "at once".
TEST(ReplaySchedule, ATimeBeyondTheClockIsNeverDue) {
    const Clock::time_point begin = Clock::now();
    const ReplaySchedule slow(0.001, begin);
    EXPECT_EQ(slow.due(logger::kRawLatestOffset), Clock::time_point::max());
    EXPECT_GT(ReplaySchedule(1000, begin).due(logger::kRawLatestOffset), begin + hours(24));
}

} // namespace
} // namespace compass::sim
