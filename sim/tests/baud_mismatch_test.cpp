#include "sim/baud_mismatch.h"

#include <chrono>
#include <gtest/gtest.h>
#include <numeric>
#include <span>
#include <utility>

namespace compass::sim {
namespace {

TEST(BaudMismatch, EqualRatesChangeNothing) {
    ByteBuffer all(256);
    std::iota(all.begin(), all.end(), std::uint8_t{0});
    for (int baud : {1200, 9600, 38400}) {
        EXPECT_EQ(receivedAtOtherRate(all, baud, baud), all) << baud;
    }
}

// Worked by hand from the waveform: idle high, start bit low, data least
// significant bit first, stop bit high; a sample that falls on a boundary
// between two sent bits reads the later one.
TEST(BaudMismatch, WhatTheReceiverSamples) {
    struct Case {
        ByteBuffer sent;
        int senderBaud;
        int receiverBaud;
        ByteBuffer received;
    };
    const Case cases[] = {
        // Twice as fast: each sent bit is sampled twice. The first byte read
        // (0,1,1,0,0,1,1,0) has a low stop bit, a framing error passed on as
        // read; the next start edge, at the sent bit 6, gives 0,1,1,0,0,1,1
        // and an idle 1.
        {{0x55}, 9600, 19200, {0x66, 0xE6}},
        // Low for nine sent bits: all zeros with a low stop bit, then no
        // falling edge to start another byte.
        {{0x00}, 9600, 19200, {0x00}},
        // Sixteen times as fast: every sent bit outlasts a received byte, so
        // each falling edge reads as 0 with a low stop bit (the start bit, and
        // the low run of d1 and d2), and the line is high in between.
        {{0xF9}, 1200, 19200, {0x00, 0x00}},
        // Half as fast: the start bit is high again at the receiver's middle
        // (a glitch); the next edge starts a byte whose first data bit is the
        // sent byte's last, the rest idle.
        {{0x0F}, 9600, 4800, {0xFE}},
        // A quarter as fast: two sent bytes shrink into one, sampled at
        // every fourth sent bit, then idle.
        {{0x55, 0x55}, 38400, 9600, {0xF0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(receivedAtOtherRate(c.sent, c.senderBaud, c.receiverBaud), c.received)
            << c.senderBaud << " to " << c.receiverBaud;
    }
}

// A telemetry frame at the console's wrong rate never arrives as itself: the
// commonest real fault, which a console must show as an error.
TEST(BaudMismatch, AFrameAtAnotherRateArrivesAsOtherBytes) {
    const ByteBuffer frame = {0x00, 0x01, 0x01, 0x2C, 0x00, 0x57, 0x04, 0xD2, 0x16,
                              0x2E, 0x00, 0x10, 0xFF, 0xF0, 0x0B, 0xB8, 0x01, 0xC5,
                              0x19, 0x00, 0x00, 0x00, 0x00, 0xAB, 0x42};
    for (int console : {1200, 2400, 4800, 19200, 38400}) {
        const ByteBuffer got = receivedAtOtherRate(frame, 9600, console);
        EXPECT_NE(got, frame) << console;
        if (console < 9600) {
            EXPECT_LT(got.size(), frame.size()) << console;
        }
    }
}

using namespace std::chrono_literals;

const ByteBuffer kFrame = {0x00, 0x01, 0x01, 0x2C, 0x00, 0x57, 0x04, 0xD2, 0x16,
                           0x2E, 0x00, 0x10, 0xFF, 0xF0, 0x0B, 0xB8, 0x01, 0xC5,
                           0x19, 0x00, 0x00, 0x00, 0x00, 0xAB, 0x42};

Clock::duration byteTime(int baud) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 / baud));
}

// What a line hands over when asked at `at`, then whatever the receiver
// still finishes by `until`, asking it when it says.
struct Feed {
    MismatchedLine& line;
    ByteBuffer got;

    void send(std::span<const std::uint8_t> bytes, Clock::time_point at) {
        const ByteBuffer out = line.send(bytes, at);
        got.insert(got.end(), out.begin(), out.end());
    }
    void runUntil(Clock::time_point until) {
        for (int guard = 0; guard < 10000; ++guard) {
            const auto wake = line.nextWake();
            if (!wake || *wake > until) {
                break;
            }
            send({}, *wake);
        }
        send({}, until);
    }
};

// The loop hands the bytes over one at a time, each a little after its time
// and not all equally late:
// the receiver still reads them as the one run a module sends.
TEST(BaudMismatch, BytesHandedOverLateStillRunBackToBack) {
    const std::pair<int, int> rates[] = {{9600, 1200},  {9600, 2400},  {9600, 19200},
                                         {38400, 9600}, {1200, 38400}, {19200, 4800}};
    for (const auto& [sender, receiver] : rates) {
        MismatchedLine line(sender, receiver, 10ms);
        Feed feed{line, {}};
        const Clock::time_point t0 = Clock::now();
        for (std::size_t i = 0; i < kFrame.size(); ++i) {
            const auto at =
                t0 + static_cast<int>(i) * byteTime(sender) + static_cast<int>(i % 3) * 120us;
            feed.runUntil(at);
            feed.send(std::span(kFrame).subspan(i, 1), at);
        }
        feed.runUntil(t0 + 1s);
        EXPECT_EQ(feed.got, receivedAtOtherRate(kFrame, sender, receiver))
            << sender << " to " << receiver;
        EXPECT_FALSE(line.nextWake()) << sender << " to " << receiver;
    }
}

// Frames with the module's pause between them each start on a quiet line;
// bytes that come within the join time follow the ones before.
TEST(BaudMismatch, APauseLongerThanTheJoinTimeSeparatesTwoRuns) {
    const ByteBuffer twice = [] {
        ByteBuffer both = kFrame;
        both.insert(both.end(), kFrame.begin(), kFrame.end());
        return both;
    }();
    const ByteBuffer alone = receivedAtOtherRate(kFrame, 38400, 9600);
    ByteBuffer separate = alone;
    separate.insert(separate.end(), alone.begin(), alone.end());
    const ByteBuffer joined = receivedAtOtherRate(twice, 38400, 9600);
    ASSERT_NE(separate, joined) << "the case shows nothing";

    struct Case {
        Clock::duration quietBeforeSecond;
        ByteBuffer expected;
    };
    const Case cases[] = {{30ms, separate}, {2ms, joined}};
    for (const Case& c : cases) {
        MismatchedLine line(38400, 9600, 10ms);
        Feed feed{line, {}};
        const Clock::time_point t0 = Clock::now();
        feed.send(kFrame, t0);
        const auto second =
            t0 + static_cast<int>(kFrame.size()) * byteTime(38400) + c.quietBeforeSecond;
        feed.runUntil(second);
        feed.send(kFrame, second);
        feed.runUntil(second + 1s);
        EXPECT_EQ(feed.got, c.expected)
            << std::chrono::duration<double, std::milli>(c.quietBeforeSecond).count() << " ms";
    }
}

// The receiver gives a byte once its stop bit has been seen, not before.
TEST(BaudMismatch, AByteComesWhenItsStopBitHasBeenSeen) {
    // 0x40 at 4800 read at 9600: the first start edge reads 0 with a low
    // stop bit, done while the sent byte is still on the line; the second,
    // at the sent byte's last data bit, reads 0, then the stop bit and idle
    // (0xFE), and its own stop bit lies after the sent byte has ended.
    const ByteBuffer sent = {0x40};
    ASSERT_EQ(receivedAtOtherRate(sent, 4800, 9600), (ByteBuffer{0x00, 0xFE}));
    MismatchedLine line(4800, 9600, 0ms);
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(line.send(sent, t0), ByteBuffer{0x00});
    const auto wake = line.nextWake();
    ASSERT_TRUE(wake);
    EXPECT_GT(*wake, t0 + byteTime(4800));
    EXPECT_TRUE(line.send({}, *wake - 1us).empty());
    EXPECT_EQ(line.send({}, *wake), ByteBuffer{0xFE});
    EXPECT_FALSE(line.nextWake());
}

} // namespace
} // namespace compass::sim
