/*
 * Pins down how polling is paced by the baud rate: the interval that follows from a rate, the
 * settings that change it, and which ticks are let through. The tests hand admit made-up time
 * points, so nothing waits on a real clock and limits can be checked to the nanosecond.
 */
#include "link/poll_pacer.h"

#include <chrono>
#include <gtest/gtest.h>

namespace compass {
namespace {

using namespace std::chrono_literals;
using Clock = PollPacer::Clock;

TEST(PollPacer, IntervalIsTwoByteTimesButAtLeastTwoMilliseconds) {
    struct Case {
        int baud;
        Clock::duration interval;
        int timerMs;
    };
    // With ten bits to a byte, two byte times at 1200 baud are 20 / 1200 s, rounded up to
    // 16,666,667 ns; the timer gets whole milliseconds, again rounded up, here 17. At 10000 baud
    // the result is exactly the 2 ms minimum.
    const Case cases[] = {
        {1200, 16'666'667ns, 17}, {2400, 8'333'334ns, 9},  {4800, 4'166'667ns, 5},
        {9600, 2'083'334ns, 3},   {10000, 2ms, 2},         {19200, 2ms, 2},
        {38400, 2ms, 2},          {300, 66'666'667ns, 67},
    };
    for (const Case& c : cases) {
        const PollPacer pacer(c.baud);
        EXPECT_EQ(pacer.interval(), c.interval) << c.baud;
        EXPECT_EQ(pacer.timerIntervalMs(), c.timerMs) << c.baud;
    }
}

TEST(PollPacer, FollowsTheLineSetting) {
    PollPacer pacer;
    EXPECT_EQ(pacer.baud(), 9600);
    EXPECT_TRUE(pacer.setLineSettings("1200,N,8,1"));
    EXPECT_EQ(pacer.interval(), 16'666'667ns);
    // A rejected text or rate leaves the last good one in force, so 1200 still stands after three
    // bad attempts.
    EXPECT_FALSE(pacer.setLineSettings("1200"));
    EXPECT_FALSE(pacer.setLineSettings("0,N,8,1"));
    pacer.setBaud(-5);
    EXPECT_EQ(pacer.baud(), 1200);
    EXPECT_TRUE(pacer.setLineSettings("38400,N,8,1"));
    EXPECT_EQ(pacer.interval(), 2ms);
}

TEST(PollPacer, TicksNeverCloserThanTheInterval) {
    PollPacer pacer(1200);
    const Clock::time_point t0{};
    const Clock::duration interval = pacer.interval();
    EXPECT_TRUE(pacer.admit(t0 + 5s)) << "the first tick always runs";
    EXPECT_FALSE(pacer.admit(t0 + 5s + interval - 1ns));
    EXPECT_TRUE(pacer.admit(t0 + 5s + interval));

    // A timer that was held up for a while fires its late ticks in a row: only
    // the first of them runs.
    const Clock::time_point late = t0 + 6s;
    EXPECT_TRUE(pacer.admit(late));
    EXPECT_FALSE(pacer.admit(late + 1ms));
    EXPECT_FALSE(pacer.admit(late + 2ms));
    EXPECT_FALSE(pacer.admit(late + interval / 2));
    // Refused ticks don't move the guard: it still counts from late, or this tick would be refused
    // too.
    EXPECT_TRUE(pacer.admit(late + interval));
}

TEST(PollPacer, AFasterLineShortensTheGuardAtOnce) {
    PollPacer pacer(1200);
    const Clock::time_point t0{};
    EXPECT_TRUE(pacer.admit(t0));
    pacer.setBaud(9600);
    EXPECT_FALSE(pacer.admit(t0 + 2ms));
    EXPECT_TRUE(pacer.admit(t0 + 2'083'334ns));
}

} // namespace
} // namespace compass
