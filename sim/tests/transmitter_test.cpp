#include "protocol25/telemetry.h"
#include "sim/transmitter.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace compass::sim {
namespace {

using namespace std::chrono_literals;

// The line as the console's side sees it: runs of bytes with their times,
// cut wherever the line fell silent for longer than a byte time.
struct Burst {
    Clock::time_point start;
    Clock::time_point end; // time of the last byte
    ByteBuffer bytes;
};

std::vector<Burst> listen(Transmitter& transmitter, const LineTiming& timing,
                          Clock::duration span) {
    std::vector<Burst> bursts;
    const Clock::time_point t0{};
    Clock::time_point now = t0;
    transmitter.restart(now);
    while (now < t0 + span) {
        const auto wake = transmitter.nextWake();
        if (!wake || *wake > t0 + span) {
            break;
        }
        now = std::max(now, *wake);
        for (std::uint8_t byte : transmitter.due(now)) {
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
    EXPECT_GT(LineTiming{9600}.fpsLimit(25), 20) << "Rate5 fits a 9600 baud line";
    EXPECT_LT(LineTiming{1200}.fpsLimit(25), 4);
    EXPECT_GT(LineTiming{1200}.fpsLimit(25), 3.5);
}

TEST(Transmitter, PacesBytesAndFramesAtTheRate) {
    const LineTiming timing{9600};
    Module25 module(1, 10, timing.fpsLimit(25), 6);
    Transmitter transmitter(module, timing, {}, 1);
    const auto bursts = listen(transmitter, timing, 1050ms);
    ASSERT_EQ(bursts.size(), 11u);
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        ASSERT_EQ(bursts[i].bytes.size(), 25u);
        EXPECT_TRUE(decode(std::span<const std::uint8_t, 25>(bursts[i].bytes.data(), 25)));
        EXPECT_EQ(bursts[i].end - bursts[i].start, 24 * timing.byteTime());
        if (i > 0) {
            EXPECT_EQ(bursts[i].start - bursts[i - 1].start, 100ms);
        }
    }
    EXPECT_EQ(bursts[0].start, Clock::time_point{} + timing.pause()) << "a pause before the first";
}

TEST(Transmitter, RateBeyondTheLineKeepsThePause) {
    const LineTiming timing{1200};
    Module25 module(1, 20, timing.fpsLimit(25), 6);
    Transmitter transmitter(module, timing, {}, 1);
    const auto bursts = listen(transmitter, timing, 3s);
    ASSERT_GT(bursts.size(), 5u);
    for (std::size_t i = 1; i < bursts.size(); ++i) {
        EXPECT_GE(bursts[i].start - bursts[i - 1].end - timing.byteTime(), timing.pause());
    }
}

TEST(Transmitter, SingleOutputSendsOneFrame) {
    const LineTiming timing{9600};
    Module25 module(1, 10, timing.fpsLimit(25), 6);
    module.receive(encodeCommandFrame(1, 0xA2), {});
    Transmitter transmitter(module, timing, {}, 1);
    EXPECT_EQ(listen(transmitter, timing, 2s).size(), 1u);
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
        for (std::size_t i = 0; i < bursts.size(); ++i) {
            const ByteBuffer& bytes = bursts[i].bytes;
            if (i > 0) {
                const bool piece = c.fault == FrameFault::Split || c.fault == FrameFault::Noise;
                EXPECT_GE(bursts[i].start - bursts[i - 1].end - timing.byteTime(),
                          piece ? 2 * timing.pause() : timing.pause());
            }
            switch (c.fault) {
            case FrameFault::BadChecksum:
                ASSERT_EQ(bytes.size(), 25u);
                EXPECT_FALSE(decode(std::span<const std::uint8_t, 25>(bytes.data(), 25)));
                break;
            case FrameFault::Split:
                EXPECT_GE(bytes.size(), 7u);
                EXPECT_LE(bytes.size(), 18u);
                break;
            case FrameFault::Merge:
                EXPECT_EQ(bytes.size(), 50u);
                break;
            case FrameFault::Noise:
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
    EXPECT_EQ(bad + noise + clean, static_cast<int>(transmitter.faults().size()));
    // 400 frames: each share lands well within a quarter of its expectation.
    EXPECT_NEAR(bad, 100, 25);
    EXPECT_NEAR(noise, 100, 25);
}

} // namespace
} // namespace compass::sim
