/*
 * Replays scripted rounds against a LineLooks and the ReadSettler it feeds, and checks how the
 * bytes are cut into reads. Each case gets a fresh pair, and its rounds run in the order a reader
 * keeps: begin the round, report what was found, then settle what is due. Times come from the
 * table, so nothing sleeps and no port is needed. The results are read from the settler, except
 * whether looking goes on, which LineLooks tells.
 */
#include "line_looks.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace compass {
namespace {

using Timing = LineLooks::Timing;
using us = std::chrono::microseconds;

// One round of a reader: a look or a wait that found `bytes` at `at`; a
// look that found none (kNothing), or a wait that timed out (kTimedOut).
constexpr int kNothing = -1;
constexpr int kTimedOut = 0;
struct Round {
    long long at; // microseconds on the line's clock
    // A positive value is a byte count; zero and below are the two markers above.
    int bytes;
};

struct Case {
    const char* name;
    Timing timing;
    std::vector<Round> rounds;
    std::vector<std::size_t> reads; // lengths of the reads finished
    // Bytes found but not yet in a finished read: with the lengths in `reads` they add up to all
    // the bytes of the rounds.
    std::size_t pending;
    bool looking; // the round after the last looks at the line
};

// At 9600 baud: a byte 1042 us, the quiet interval 2083 us.
TEST(LineLooks, CutsTheLineAsEachSystemTellsOfItsBytes) {
    // The last two cases lie either side of 2083 + 20000 = 22083 us, the quiet interval plus the
    // late delivery: 23000 ends the read, 21000 leaves its byte pending.
    const Case cases[] = {
        {"by looks, looks far apart that keep finding bytes make one read, however few",
         Timing::ByLooks,
         {{0, 1}, {2600, 2}, {5200, 1}, {7800, 1}},
         {},
         5,
         true},
        {"by looks, a look that finds nothing within the quiet interval looks on, and the "
         "byte found after it joins the read",
         Timing::ByLooks,
         {{0, 1}, {1500, kNothing}, {3600, 1}},
         {},
         2,
         true},
        {"as told, the same rounds: the empty look waits on the line, and the byte told after "
         "it starts a read",
         Timing::AsTold,
         {{0, 1}, {1500, kNothing}, {3600, 1}},
         {1},
         1,
         true},
        {"by looks, a look that finds the line quiet for the quiet interval waits on it, and "
         "a byte after it starts a read however soon it is told",
         Timing::ByLooks,
         {{0, 1}, {2200, kNothing}, {2300, 1}},
         {1},
         1,
         true},
        {"by looks, a look past the quiet interval stops the looks",
         Timing::ByLooks,
         {{0, 1}, {1500, kNothing}, {2200, kNothing}},
         {},
         1,
         false},
        {"a wait that ends past the deadline and the late delivery ends the read",
         Timing::ByLooks,
         {{0, 1}, {2200, kNothing}, {23000, kTimedOut}},
         {1},
         0,
         false},
        {"but not before the late delivery has passed",
         Timing::ByLooks,
         {{0, 1}, {2200, kNothing}, {21000, kTimedOut}},
         {},
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadSettler settler(9600);
        LineLooks looks(settler, std::chrono::milliseconds(20), c.timing);
        for (const Round& round : c.rounds) {
            const LineClock::time_point at{us(round.at)};
            looks.beginRound(false);
            if (round.bytes > 0) {
                // Only the number of bytes matters, as the checks compare lengths; the value is
                // arbitrary.
                looks.found(ByteBuffer(static_cast<std::size_t>(round.bytes), 0x5A), at);
            } else if (round.bytes == kNothing) {
                looks.foundNothing(at);
            }
            // Runs after every round; for a timed-out wait it is the only call that passes on the
            // time.
            looks.settleWhenDue(at);
        }
        std::vector<std::size_t> lengths;
        for (const LineRead& read : settler.takeFinished()) {
            lengths.push_back(read.bytes.size());
        }
        EXPECT_EQ(lengths, c.reads);
        EXPECT_EQ(settler.pendingBytes(), c.pending);
        // One more round is begun, without bytes, because `looking` describes the round after the
        // last.
        looks.beginRound(false);
        EXPECT_EQ(looks.looking(), c.looking);
    }
}

} // namespace
} // namespace compass
