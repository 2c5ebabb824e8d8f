/*
 * Feeds scripted pieces of bytes with made-up clock times to a ReadSettler and checks where it
 * cuts them into reads. Time comes in only as arguments, so nothing sleeps. The main test is a
 * table: small helpers build the steps, and one loop turns a step into an arrive, arriveSince,
 * arriveAfter or setBaud call, settles at the step's time and takes the finished reads at the end.
 * Two further tests check the quiet interval alone and the bytes, times and deadline of a read.
 */
#include "link/line_settings.h"
#include "link/read_settler.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace compass {
namespace {

using namespace std::chrono_literals;
using us = std::chrono::microseconds;

// With ten bits a byte, two byte times at 2400 baud are 20/2400 s or 8,333,333.3 ns, and the
// expected 8'333'334 shows the fraction rounded up. At 19200 baud they are only about 1.04 ms, so
// the floor of 2 ms applies, as it does for a rate of 0.
TEST(QuietInterval, IsTwoByteTimesButNeverUnderTwoMilliseconds) {
    struct Case {
        int baud;
        std::chrono::nanoseconds quiet;
    };
    const Case cases[] = {
        {1200, 16'666'667ns}, {2400, 8'333'334ns}, {4800, 4'166'667ns}, {9600, 2'083'334ns},
        {19200, 2ms},         {38400, 2ms},        {115200, 2ms},       {0, 2ms},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quietInterval(c.baud), c.quiet) << c.baud;
    }
}

// One step of a scripted line: a piece of `bytes` bytes read at `at`, a look
// at the clock at `at` (bytes 0), or a new baud rate; every step ends with a
// look at the clock.
struct Step {
    long long at; // microseconds on the line's clock
    int bytes;
    // Optional because 0 is a rate that one case sets; empty means the step sets none.
    std::optional<int> baud;
    long long waited = 0; // microseconds the reader waited for a processor
    // A piece found by a look; the line was looked at last then.
    std::optional<long long> lookedBefore = std::nullopt;
    // A piece found by a look; the look then found nothing, or found bytes
    // that are timed by their own look alone.
    std::optional<long long> after = std::nullopt;
};

// The wait widens the span in which the bytes may have come. With piece(4000, 5, 3900) they may
// date from 100 us on and join a read that ended at 0; without it, five bytes at 38400 baud reach
// back only about 1 ms and would start a new read.
Step piece(long long at, int bytes, long long waited = 0) {
    return {at, bytes, std::nullopt, waited};
}
// The bytes may have come right after `lookedBefore`. With looked(2000, 1, 1000) the byte may date
// from about 1260 us, so the next one at 3900 is 2640 us later and a new read; reckoned from 2000
// it would be 1900 us and join.
Step looked(long long at, int bytes, long long lookedBefore) {
    return {at, bytes, std::nullopt, 0, lookedBefore};
}
// What decides is how long the line had been quiet at `look`. At 9600 baud, after a byte at 0, a
// look at 2000 is within the 2083 us interval and a later byte joins; after a look at 2100 it
// starts a new read. Five bytes need about 5200 us, so those found at 6000 cannot all be newer
// than a look at 2500, and they join.
Step foundAfter(long long at, int bytes, long long look) {
    return {at, bytes, std::nullopt, 0, std::nullopt, look};
}
Step look(long long at) {
    return {at, 0, std::nullopt};
}
Step rate(long long at, int baud) {
    return {at, 0, baud};
}

// In each row `reads` and `pending` add up to the bytes fed in, so a lost byte shows as well as a
// wrong cut.
struct Case {
    const char* name;
    int baud;
    std::vector<Step> steps;
    std::vector<std::size_t> reads; // the lengths of the finished reads, in order
    std::size_t pending;            // bytes of the read still under way
    std::size_t bound;
};

// The limit itself ends a read: at 38400 baud a look 1990 us after the last byte leaves it open,
// one at 2000 us does not. A late piece is reckoned back from its last byte at line speed: 19
// bytes read at 5000 reach back to about 310 us and join a byte at 0, while 5 bytes reach only to
// about 3960 and start a new read.
TEST(ReadSettler, EndsAReadWhereTheLineWasQuiet) {
    // The row of ten 1000-byte pieces spells out 4096, 4096 and 1808 left over, so it has to
    // change along with this default.
    constexpr std::size_t kBound = ReadSettler::kDefaultBound;
    // At 38400 baud a byte takes 260 us and the quiet interval is 2 ms; at
    // 9600 1042 us and 2083 us; at 1200 8333 us and 16667 us.
    const Case cases[] = {
        {"bytes a little under the quiet interval apart are one read",
         38400,
         {piece(0, 1), piece(1990, 1), piece(3980, 1), look(5970)},
         {},
         3,
         kBound},
        {"the read ends once the quiet interval has passed",
         38400,
         {piece(0, 1), piece(1990, 1), piece(3980, 1), look(5980)},
         {3},
         0,
         kBound},
        {"bytes a little over the quiet interval apart are two reads",
         38400,
         {piece(0, 1), piece(2010, 1), look(4100)},
         {1, 1},
         0,
         kBound},
        {"slow lines wait longer: bytes a byte time apart at 1200 baud stay one read",
         1200,
         {piece(0, 1), piece(8333, 1), piece(16666, 1), piece(24999, 1), look(41000)},
         {},
         4,
         kBound},
        {"and a pause of 17 ms at 1200 baud ends it",
         1200,
         {piece(0, 1), piece(8333, 1), piece(25400, 1)},
         {2},
         1,
         kBound},
        {"a piece read 5 ms late with the 19 bytes that came meanwhile joins the read",
         38400,
         {piece(0, 1), piece(5000, 19), look(6000)},
         {},
         20,
         kBound},
        {"a piece read 5 ms late with too few bytes to fill the time starts a new one",
         38400,
         {piece(0, 1), piece(5000, 5), look(6000)},
         {1},
         5,
         kBound},
        {"the tail of a frame, read 4 ms late by a reader that waited that long to run, joins "
         "the read",
         38400,
         {piece(0, 20), piece(4000, 5, 3900), look(30000)},
         {25},
         0,
         kBound},
        {"the tail of a frame read late by a waiting reader leaves the pause after it whole",
         38400,
         {piece(0, 22), piece(4180, 3, 3920), piece(5780, 1), look(40000)},
         {25, 1},
         0,
         kBound},
        {"looks 1 ms apart that keep finding bytes are one read",
         38400,
         {piece(0, 1), looked(1000, 4, 0), looked(2000, 4, 1000), looked(3000, 3, 2000),
          look(4000)},
         {},
         12,
         kBound},
        {"a frame's end found by a look leaves the pause after it whole",
         38400,
         {piece(0, 1), looked(1000, 4, 0), looked(2000, 1, 1000), piece(3900, 1), look(40000)},
         {6, 1},
         0,
         kBound},
        {"a look that finds a byte a little over the quiet interval after the last one "
         "known keeps the read: the byte came right after the look before",
         38400,
         {piece(0, 1), looked(1000, 1, 0), looked(2600, 2, 1000), look(3000)},
         {},
         4,
         kBound},
        {"bytes that fill the time since the last look end at the look",
         38400,
         {piece(0, 1), looked(1000, 4, 0), looked(2000, 4, 1000), piece(3900, 1), look(40000)},
         {10},
         0,
         kBound},
        {"a wait shorter than the piece's own line time changes nothing",
         38400,
         {piece(0, 1), piece(5000, 5, 500), look(6000)},
         {1},
         5,
         kBound},
        {"a frame after a 5 ms pause, its start read 2 ms late, is a read of its own",
         38400,
         {piece(6240, 25), piece(13240, 8, 2000), piece(17480, 17), look(40000)},
         {25, 25},
         0,
         kBound},
        {"whole frames with a 5 ms pause are two reads, however late the look",
         38400,
         {piece(6510, 25), piece(18020, 25), look(100000)},
         {25, 25},
         0,
         kBound},
        {"a window thread 100 ms late after three frames still gets three reads",
         9600,
         {piece(12000, 12), piece(25000, 13), piece(43500, 12), piece(56500, 13), piece(88542, 25),
          look(188542)},
         {25, 25, 25},
         0,
         kBound},
        // Looks 2.6 ms apart, as a coarse timer makes them, at 9600 baud
        // (a byte 1042 us, the quiet interval 2083 us).
        {"looks far apart that keep finding bytes are one read, however few they find",
         9600,
         {foundAfter(0, 1, -1000), foundAfter(2600, 2, 0), foundAfter(5200, 1, 2600),
          foundAfter(7800, 1, 5200), look(9000)},
         {},
         5,
         kBound},
        {"a byte after a look that found none, that look within the quiet interval, joins "
         "the read",
         9600,
         {foundAfter(0, 1, -1000), foundAfter(5000, 1, 2000), foundAfter(7600, 1, 5000),
          look(8000)},
         {},
         3,
         kBound},
        {"a byte after a look that found none for the quiet interval starts a new read, "
         "however soon after that look it was found",
         9600,
         {foundAfter(0, 1, -1000), foundAfter(2300, 1, 2100), look(3000)},
         {1},
         1,
         kBound},
        {"bytes found after such a look that cannot all have come since it join the read",
         9600,
         {foundAfter(0, 1, -1000), foundAfter(6000, 5, 2500), look(7000)},
         {},
         6,
         kBound},
        {"a faster rate set in the middle of a read ends it sooner",
         1200,
         {piece(0, 10), rate(1000, 38400), look(2100)},
         {10},
         0,
         kBound},
        {"a slower rate set in the middle of a read keeps it open",
         38400,
         {piece(0, 10), rate(1000, 1200), piece(10000, 1), look(20000)},
         {},
         11,
         kBound},
        {"a rate of 0 leaves the interval as it was",
         38400,
         {piece(0, 10), rate(500, 0), look(2100)},
         {10},
         0,
         kBound},
        {"a line that never pauses is handed on at the bound",
         38400,
         {piece(0, 1000), piece(100, 1000), piece(200, 1000), piece(300, 1000), piece(400, 1000),
          piece(500, 1000), piece(600, 1000), piece(700, 1000), piece(800, 1000), piece(900, 1000)},
         {4096, 4096},
         1808,
         kBound},
        {"one piece larger than the bound", 38400, {piece(0, 70)}, {32, 32}, 6, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadSettler settler(c.baud, c.bound);
        for (const Step& step : c.steps) {
            const LineClock::time_point at{us(step.at)};
            if (step.bytes > 0 && step.after) {
                settler.arriveAfter(ByteBuffer(static_cast<std::size_t>(step.bytes), 0x5A), at,
                                    LineClock::time_point{us(*step.after)});
            } else if (step.bytes > 0 && step.lookedBefore) {
                settler.arriveSince(ByteBuffer(static_cast<std::size_t>(step.bytes), 0x5A), at,
                                    LineClock::time_point{us(*step.lookedBefore)});
            } else if (step.bytes > 0) {
                settler.arrive(ByteBuffer(static_cast<std::size_t>(step.bytes), 0x5A), at,
                               us(step.waited));
            } else if (step.baud) {
                settler.setBaud(*step.baud);
            }
            // A piece can also end the read before it without any later look: at 1200 baud the one
            // at 25400 comes 17067 us after the last byte, over the interval of 16667 us, and
            // finishes the two bytes before it.
            settler.settle(at);
        }
        std::vector<std::size_t> lengths;
        // Reads pile up over the steps and are taken in one go, so a row checks their lengths and
        // order, not the step that ended them.
        for (const LineRead& read : settler.takeFinished()) {
            lengths.push_back(read.bytes.size());
            // No row has a pause right at the bound, so the length alone tells what the flag must
            // be.
            EXPECT_EQ(read.reachedBound, read.bytes.size() == c.bound);
        }
        EXPECT_EQ(lengths, c.reads);
        EXPECT_EQ(settler.pendingBytes(), c.pending);
        EXPECT_FALSE(settler.hasFinished()) << "taken once";
    }
}

TEST(ReadSettler, KeepsTheBytesInOrderWithTheirTimes) {
    ReadSettler settler(38400);
    const LineClock::time_point t0{1s};
    settler.arrive(ByteBuffer{1, 2, 3}, t0);
    settler.arrive(ByteBuffer{4}, t0 + 1ms);
    settler.arrive(ByteBuffer{5, 6}, t0 + 1900us);
    EXPECT_EQ(settler.deadline(), t0 + 1900us + 2ms);
    // Nothing calls settle() in this test: this piece, 8.1 ms after the last one, finishes the
    // first read by itself and opens the next.
    settler.arrive(ByteBuffer{7}, t0 + 10ms);
    const auto reads = settler.takeFinished();
    ASSERT_EQ(reads.size(), 1u);
    // The read starts at the time given with its first piece, not reckoned back for the three
    // bytes in it, and ends at the time of its last piece.
    EXPECT_EQ(reads[0], (LineRead{{1, 2, 3, 4, 5, 6}, t0, t0 + 1900us, false}));
    EXPECT_EQ(settler.deadline(), t0 + 12ms);

    settler.flush();
    const auto rest = settler.takeFinished();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].bytes, ByteBuffer{7});
    EXPECT_FALSE(settler.deadline()) << "nothing under way";
    settler.arrive(ByteBuffer{}, t0 + 20ms);
    EXPECT_FALSE(settler.deadline()) << "an empty piece starts no read";
}

} // namespace
} // namespace compass
