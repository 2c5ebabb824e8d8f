/*
 * Drives the Transmitter on an invented clock, so seconds of line traffic are checked to the
 * nanosecond without waiting. The loop is the same throughout: restart() sets the beginning,
 * nextWake() names the next moment, and due() hands over the bytes for the time it is given.
 * Module25 supplies the frames, LineTiming the byte time and pause, and Faults the shares of bad
 * checksums, splits, merges and noise, in that order. Some tests call due() late or report a late
 * write through wentOut() to see that the gaps hold.
 */
#include "protocol25/telemetry.h"
#include "sim/transmitter.h"

#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace compass::sim {
namespace {

using namespace std::chrono_literals;

// The line as the console's side sees it: runs of bytes with their times,
// cut wherever the line fell silent for longer than a byte time.
struct Burst {
    // Both times are those at which due() gave the byte out, so the last byte still occupies the
    // line for one byte time after the end.
    Clock::time_point start;
    Clock::time_point end; // time of the last byte
    ByteBuffer bytes;
};

// Plays the transmitter from time zero for the given span and groups what it sends. It does not
// call wentOut(), so writes count as made on time.
std::vector<Burst> listen(Transmitter& transmitter, const LineTiming& timing,
                          Clock::duration span) {
    std::vector<Burst> bursts;
    const Clock::time_point t0{};
    Clock::time_point now = t0;
    transmitter.restart(now);
    while (now < t0 + span) {
        const auto wake = transmitter.nextWake();
        // No wake means nothing more will be sent; a wake beyond the span ends the listening as
        // well.
        if (!wake || *wake > t0 + span) {
            break;
        }
        now = std::max(now, *wake);
        for (std::uint8_t byte : transmitter.due(now)) {
            // Bytes exactly one byte time apart stay together; only a longer silence opens a new
            // burst. Bytes from one due() call share a time and so share a burst.
            if (bursts.empty() || now - bursts.back().end > timing.byteTime()) {
                bursts.push_back({now, now, {}});
            }
            bursts.back().bytes.push_back(byte);
            bursts.back().end = now;
        }
    }
    return bursts;
}

TEST(LineTiming, PausesLongEnoughForTheConsolesPoll) {
    struct Case {
        int baud;
        Clock::duration byteTime;
        Clock::duration pause;
    };
    // A byte is ten bits, rounded up to a whole nanosecond: 10 / 9600 s gives 1,041,667 ns. The
    // pause is eight byte times but at least 20 ms: 8 * 8,333,334 ns = 66,666,672 ns at 1200 baud,
    // while at 9600 eight bytes are only 8.3 ms and the 20 ms hold.
    const Case cases[] = {
        {9600, 1'041'667ns, 20ms},
        {1200, 8'333'334ns, 66'666'672ns},
        {38400, 260'417ns, 20ms},
        {2400, 4'166'667ns, 33'333'336ns},
    };
    for (const Case& c : cases) {
        const LineTiming timing{c.baud};
        EXPECT_EQ(timing.byteTime(), c.byteTime) << c.baud;
        EXPECT_EQ(timing.pause(), c.pause) << c.baud;
    }
    // The limit is one frame and one pause per period. At 9600 baud that is 26.0 + 20 ms, about
    // 21.7 frames a second; at 1200 baud 208.3 + 66.7 ms, about 3.6.
    EXPECT_GT(LineTiming{9600}.fpsLimit(25), 20) << "Rate5 fits a 9600 baud line";
    EXPECT_LT(LineTiming{1200}.fpsLimit(25), 4);
    EXPECT_GT(LineTiming{1200}.fpsLimit(25), 3.5);

    // A pause given outright replaces the computed one, even below 20 ms.
    const LineTiming fast{38400, 5ms};
    EXPECT_EQ(fast.pause(), 5ms);
    EXPECT_NEAR(fast.fpsLimit(25), 86.9, 0.1) << "25 bytes take 6.5 ms, then the pause";
}

TEST(Transmitter, PacesBytesAndFramesAtTheRate) {
    const LineTiming timing{9600};
    Module25 module(1, 10, timing.fpsLimit(25), 6);
    Transmitter transmitter(module, timing, {}, 1);
    // The first frame starts after the 20 ms pause and the others every 100 ms, so the eleventh
    // starts at 1020 ms. Its last byte goes out at 1045 ms, just inside the span; a shorter span
    // would cut it off.
    const auto bursts = listen(transmitter, timing, 1050ms);
    ASSERT_EQ(bursts.size(), 11u);
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        ASSERT_EQ(bursts[i].bytes.size(), 25u);
        EXPECT_TRUE(decode(std::span<const std::uint8_t, 25>(bursts[i].bytes.data(), 25)));
        // Between 25 bytes lie 24 steps.
        EXPECT_EQ(bursts[i].end - bursts[i].start, 24 * timing.byteTime());
        if (i > 0) {
            EXPECT_EQ(bursts[i].start - bursts[i - 1].start, 100ms);
        }
    }
    EXPECT_EQ(bursts[0].start, Clock::time_point{} + timing.pause()) << "a pause before the first";
}

TEST(Transmitter, RateBeyondTheLineKeepsThePause) {
    const LineTiming timing{1200};
    // Asks for 20 frames a second where the line carries fewer than 4, so the pause, not the rate,
    // sets the distance.
    Module25 module(1, 20, timing.fpsLimit(25), 6);
    Transmitter transmitter(module, timing, {}, 1);
    const auto bursts = listen(transmitter, timing, 3s);
    ASSERT_GT(bursts.size(), 5u);
    for (std::size_t i = 1; i < bursts.size(); ++i) {
        // The end is when the last byte was given out; taking off its byte time leaves the true
        // silence on the line.
        EXPECT_GE(bursts[i].start - bursts[i - 1].end - timing.byteTime(), timing.pause());
    }
}

TEST(Transmitter, FramePacingGivesEachFrameAtOnceThenItsLineTimeAndThePause) {
    const LineTiming timing{1200};
    Module25 module(1, 20, timing.fpsLimit(25), 6);
    Transmitter transmitter(module, timing, {}, 1, Pacing::Frame);
    const auto bursts = listen(transmitter, timing, 3s);
    ASSERT_GT(bursts.size(), 5u);
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        ASSERT_EQ(bursts[i].bytes.size(), 25u);
        EXPECT_EQ(bursts[i].end, bursts[i].start) << "one write";
        if (i > 0) {
            // With the rate out of reach, the period is the frame's line time and the pause: 208.3
            // + 66.7 ms, about 275 ms at 1200 baud. The frame leaves in one write, yet its line
            // time is still waited out.
            EXPECT_EQ(bursts[i].start - bursts[i - 1].start,
                      25 * timing.byteTime() + timing.pause());
        }
    }
    EXPECT_EQ(transmitter.sent().whole, static_cast<long>(bursts.size()));
}

// The frames it reports as sent are the bytes that went out, with their
// damage, in order: the line heard exactly these, less the noise.
TEST(Transmitter, ReportsEachFrameAsItWentOut) {
    const LineTiming timing{9600};
    Module25 module(1, 20, timing.fpsLimit(25), 6);
    Transmitter transmitter(module, timing, {0.2, 0.2, 0.2, 0.2}, 7);
    ByteBuffer heard;
    std::vector<SentFrame> reported;
    Clock::time_point now{};
    transmitter.restart(now);
    while (now < Clock::time_point{} + 4s) {
        now = std::max(now, *transmitter.nextWake());
        const ByteBuffer bytes = transmitter.due(now);
        heard.insert(heard.end(), bytes.begin(), bytes.end());
        // Collected after each step and appended, so the reported frames keep the order in which
        // their bytes went out.
        for (SentFrame& frame : transmitter.takeSentFrames()) {
            reported.push_back(std::move(frame));
        }
    }
    std::set<FrameFault> kinds;
    ByteBuffer frames;
    for (const SentFrame& frame : reported) {
        // Holds for split and merged frames too: a split frame is reported once and whole, and
        // frames run together are reported one by one.
        EXPECT_EQ(frame.bytes.size(), 25u);
        kinds.insert(frame.fault);
        frames.insert(frames.end(), frame.bytes.begin(), frame.bytes.end());
    }
    // Noise is missing from the set because a burst is not a frame; it appears only in the counts.
    EXPECT_EQ(kinds, (std::set<FrameFault>{FrameFault::None, FrameFault::BadChecksum,
                                           FrameFault::Split, FrameFault::Merge}));
    // Noise bursts lie between frames; without them the line is the frames.
    const SentCounts& sent = transmitter.sent();
    EXPECT_EQ(static_cast<long>(reported.size()), sent.whole + sent.damaged());
    ASSERT_GT(sent.noiseBursts, 0);
    // A burst is one to four bytes, which bounds how much longer the heard line may be than the
    // frames.
    EXPECT_GE(heard.size(), frames.size() + sent.noiseBursts);
    EXPECT_LE(heard.size(), frames.size() + 4 * sent.noiseBursts);
    std::size_t at = 0;
    for (std::size_t i = 0; i < frames.size(); ++i, ++at) {
        // Skips a byte that does not match only while the heard line has bytes to spare. With 103
        // heard against 100 in frames, three may be skipped; after that a mismatch is a failure. A
        // noise byte equal to the next frame byte is matched early, which does no harm, since
        // taking the earliest match finds the sequence whenever it is there.
        while (at < heard.size() && heard[at] != frames[i] &&
               heard.size() - at > frames.size() - i) {
            ++at; // a noise byte
        }
        ASSERT_LT(at, heard.size());
        ASSERT_EQ(heard[at], frames[i]) << "byte " << i;
    }
}

// A simulator held up by a busy machine sends late; what follows keeps its
// distance from the moment the late piece went, so pieces never run together.
TEST(Transmitter, FramePacingKeepsTheGapAfterALateWrite) {
    const LineTiming timing{9600};
    Module25 module(1, 20, timing.fpsLimit(25), 6);
    Transmitter transmitter(module, timing, {0, 1, 0, 0}, 5, Pacing::Frame);
    const Clock::time_point t0{};
    transmitter.restart(t0);
    // The wake is answered 300 ms late, long enough for the second half to have fallen due as
    // well.
    const Clock::time_point late = *transmitter.nextWake() + 300ms;
    const ByteBuffer first = transmitter.due(late);
    ASSERT_GT(first.size(), 6u);
    ASSERT_LT(first.size(), 19u) << "one piece of the split frame, not both";
    const Clock::time_point next = *transmitter.nextWake();
    // Counted from the late write, not from the plan. A first piece of 10 bytes would give 10.4 ms
    // of line time and two pauses of 20 ms, about 50.4 ms.
    EXPECT_EQ(next - late,
              static_cast<long>(first.size()) * timing.byteTime() + 2 * timing.pause());
    EXPECT_TRUE(transmitter.due(next - 1ms).empty());
    EXPECT_EQ(first.size() + transmitter.due(next).size(), 25u);
}

// Byte pacing held up for about a frame's period, in the middle of a frame or
// in the write of its last byte: the rest of the piece goes at once, and then
// the pause, never the head of the next piece with it. Sent together, the
// tail of one frame and the head of the next make a read of a frame's
// length, which passes the checksum when the two heads are alike.
TEST(Transmitter, BytePacingKeepsThePauseAfterALateByte) {
    struct Case {
        const char* what;
        Faults faults;
        bool heldInTheWrite; // else held before the fourth byte
        int gapPauses;       // the pause before the next piece, in pauses
    };
    const Case cases[] = {{"whole frames", {}, false, 1},
                          {"whole frames, the last byte's write", {}, true, 1},
                          {"a split frame", {0, 1, 0, 0}, false, 2},
                          {"a split frame, its first half's last write", {0, 1, 0, 0}, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LineTiming timing{9600};
        Module25 module(1, 20, timing.fpsLimit(25), 6);
        Transmitter transmitter(module, timing, c.faults, 5);
        transmitter.restart(Clock::time_point{});
        const Clock::time_point start = *transmitter.nextWake();
        // One call catches up on all bytes due by then: those at the start, one byte time later
        // and two byte times later.
        ByteBuffer sent = transmitter.due(start + 2 * timing.byteTime());
        ASSERT_EQ(sent.size(), 3u);
        Clock::time_point went;
        if (c.heldInTheWrite) {
            // On time to the piece's last byte, whose write took a frame period.
            Clock::time_point now = start + 2 * timing.byteTime();
            // Within a piece the next wake is one byte time away; a longer distance means the byte
            // just taken was the piece's last.
            while (*transmitter.nextWake() - now <= timing.byteTime()) {
                now = *transmitter.nextWake();
                const ByteBuffer bytes = transmitter.due(now);
                ASSERT_EQ(bytes.size(), 1u);
                sent.push_back(bytes.front());
            }
            // The byte was fetched on time, but its write is taken to have finished 50 ms later, a
            // full period at 20 frames a second.
            went = now + 50ms;
        } else {
            // The fourth byte was due three byte times after the start, so this call comes 50 ms
            // late for it and must return the rest of the piece only.
            went = start + 50ms + 3 * timing.byteTime();
            const ByteBuffer rest = transmitter.due(went);
            sent.insert(sent.end(), rest.begin(), rest.end());
        }
        // Tells the transmitter when the bytes really left. It has to come before the next wake is
        // asked for, because the gap is measured from this moment.
        transmitter.wentOut(went);
        ASSERT_GT(sent.size(), 6u);
        ASSERT_LE(sent.size(), 25u) << "nothing of the next frame";
        const Clock::time_point next = *transmitter.nextWake();
        // The last byte's own time comes before the pause: 1.04 + 20 ms after a whole frame, 1.04
        // + 40 ms between the halves of a split one.
        EXPECT_EQ(next - went, timing.byteTime() + c.gapPauses * timing.pause());
        EXPECT_TRUE(transmitter.due(next - 1us).empty());
        // The next piece then goes at the line's pace, whole.
        ByteBuffer piece;
        Clock::time_point now = next;
        // Stops at a full frame or at the first gap longer than a byte time, so a second half ends
        // the loop before 25 bytes.
        while (piece.size() < 25 && *transmitter.nextWake() <= now + timing.byteTime()) {
            now = *transmitter.nextWake();
            const ByteBuffer bytes = transmitter.due(now);
            ASSERT_EQ(bytes.size(), 1u);
            piece.push_back(bytes.front());
        }
        if (c.gapPauses == 1) {
            ASSERT_EQ(piece.size(), 25u);
            EXPECT_TRUE(decode(std::span<const std::uint8_t, 25>(piece.data(), 25)));
        } else {
            EXPECT_EQ(sent.size() + piece.size(), 25u) << "the split frame's other half";
        }
    }
}

TEST(Transmitter, SingleOutputSendsOneFrame) {
    const LineTiming timing{9600};
    Module25 module(1, 10, timing.fpsLimit(25), 6);
    // The command reaches the module before the transmitter exists, so the very first frame is
    // already the single one.
    module.receive(encodeCommandFrame(1, 0xA2), {});
    Transmitter transmitter(module, timing, {}, 1);
    EXPECT_EQ(listen(transmitter, timing, 2s).size(), 1u);
    // With the one frame gone nothing is planned, which is also what ended the listening before
    // its span was over.
    EXPECT_FALSE(transmitter.nextWake());
}

TEST(Transmitter, FaultsShapeTheBursts) {
    struct Case {
        const char* name;
        Faults faults;
        FrameFault fault;
    };
    const Case cases[] = {
        {"bad checksum", {1, 0, 0, 0}, FrameFault::BadChecksum},
        {"split", {0, 1, 0, 0}, FrameFault::Split},
        {"merge", {0, 0, 1, 0}, FrameFault::Merge},
        {"noise", {0, 0, 0, 1}, FrameFault::Noise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineTiming timing{9600};
        Module25 module(1, 5, timing.fpsLimit(25), 6);
        Transmitter transmitter(module, timing, c.faults, 7);
        const auto bursts = listen(transmitter, timing, 2s);
        ASSERT_FALSE(bursts.empty());
        for (FrameFault fault : transmitter.faults()) {
            EXPECT_EQ(fault, c.fault);
        }
        // Only what went out counts, the last piece included.
        const SentCounts& sent = transmitter.sent();
        // Splits and noise give bursts in pairs. Halving rounds down, so a span that ends after
        // the first of a pair does not count it: 9 bursts are 4 split frames.
        const bool endsWithPiece = c.fault == FrameFault::Split || c.fault == FrameFault::Noise;
        const long pieces =
            endsWithPiece ? static_cast<long>(bursts.size() / 2) : static_cast<long>(bursts.size());
        EXPECT_EQ(sent.badChecksum, c.fault == FrameFault::BadChecksum ? pieces : 0);
        EXPECT_EQ(sent.split, c.fault == FrameFault::Split ? pieces : 0);
        // Counts frames, not bursts: each burst holds two frames run together.
        EXPECT_EQ(sent.merged, c.fault == FrameFault::Merge ? 2 * pieces : 0);
        EXPECT_EQ(sent.noiseBursts, c.fault == FrameFault::Noise ? pieces : 0);
        // The noise follows a whole frame, so 9 bursts are 5 frames and 4 noise bursts.
        EXPECT_EQ(sent.whole,
                  c.fault == FrameFault::Noise ? static_cast<long>((bursts.size() + 1) / 2) : 0);
        for (std::size_t i = 0; i < bursts.size(); ++i) {
            const ByteBuffer& bytes = bursts[i].bytes;
            if (i > 0) {
                const bool piece = c.fault == FrameFault::Split || c.fault == FrameFault::Noise;
                // Around pieces the silence is twice as long, which keeps a half or a noise burst
                // from being read together with its neighbour.
                EXPECT_GE(bursts[i].start - bursts[i - 1].end - timing.byteTime(),
                          piece ? 2 * timing.pause() : timing.pause());
            }
            switch (c.fault) {
            case FrameFault::BadChecksum:
                ASSERT_EQ(bytes.size(), 25u);
                EXPECT_FALSE(decode(std::span<const std::uint8_t, 25>(bytes.data(), 25)));
                break;
            case FrameFault::Split:
                // Neither half is shorter than 7 bytes, so the other is at most 25 - 7 = 18. That
                // also keeps a half longer than any noise burst.
                EXPECT_GE(bytes.size(), 7u);
                EXPECT_LE(bytes.size(), 18u);
                break;
            case FrameFault::Merge:
                EXPECT_EQ(bytes.size(), 50u);
                break;
            case FrameFault::Noise:
                // Frames and noise alternate, beginning with a frame, so even places hold the
                // frames.
                if (i % 2 == 0) {
                    ASSERT_EQ(bytes.size(), 25u);
                    EXPECT_TRUE(decode(std::span<const std::uint8_t, 25>(bytes.data(), 25)));
                } else {
                    EXPECT_GE(bytes.size(), 1u);
                    EXPECT_LE(bytes.size(), 4u);
                }
                break;
            case FrameFault::None:
                break;
            }
        }
    }
}

TEST(Transmitter, SharesPickFramesAtRandom) {
    const LineTiming timing{9600};
    Module25 module(1, 20, timing.fpsLimit(25), 6);
    Transmitter transmitter(module, timing, {0.25, 0, 0, 0.25}, 3);
    listen(transmitter, timing, 20s);
    int bad = 0;
    int noise = 0;
    int clean = 0;
    for (FrameFault fault : transmitter.faults()) {
        bad += fault == FrameFault::BadChecksum;
        noise += fault == FrameFault::Noise;
        clean += fault == FrameFault::None;
    }
    // Equality shows that splits and merges, whose shares are zero, were not drawn.
    EXPECT_EQ(bad + noise + clean, static_cast<int>(transmitter.faults().size()));
    // 400 frames: each share lands well within a quarter of its expectation.
    EXPECT_NEAR(bad, 100, 25);
    // At 20 frames a second for 20 s, a share of 0.25 expects 100. The seed is fixed, so the
    // outcome is the same on each run.
    EXPECT_NEAR(noise, 100, 25);
}

TEST(Transmitter, SummaryCountsWholeAndDamagedFrames) {
    SentCounts counts;
    counts.whole = 5100;
    counts.badChecksum = 3;
    counts.split = 2;
    counts.merged = 4;
    counts.noiseBursts = 1;
    // The damaged count is the sum 3 + 2 + 4 = 9; the noise burst stays out of it. One burst is
    // written in the singular, none in the plural.
    EXPECT_EQ(sentSummary(counts), "5100 frames sent, 9 damaged (3 with a bad checksum, 2 split, "
                                   "4 run together), 1 noise burst");
    EXPECT_EQ(sentSummary({}), "0 frames sent, 0 damaged (0 with a bad checksum, 0 split, 0 run "
                               "together), 0 noise bursts");
}

} // namespace
} // namespace compass::sim
