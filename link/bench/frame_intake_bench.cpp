#include "link/frame_intake.h"
#include "link/read_settler.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>

namespace compass {
namespace {

using namespace std::chrono_literals;

// A 25-byte frame as a byte-paced line at 38400 baud delivers it to the line
// reader: one piece a byte, 260 us apart, then the quiet interval that ends
// the read, and the intake's judgement of it.
void SettleAndTakeBytePacedFrame(benchmark::State& state) {
    ReadSettler settler(38400);
    FrameIntake intake(IntakeSettings{.frameLength = 25,
                                      .lampOnEveryRead = false,
                                      .reportWrongLength = true,
                                      .echoInIntake = false});
    const std::uint8_t byte[1] = {0x5A};
    LineClock::time_point at{};
    for (auto _ : state) {
        for (int i = 0; i < 25; ++i) {
            settler.arrive(byte, at);
            at += 260us;
        }
        at += settler.quiet();
        settler.settle(at);
        for (LineRead& read : settler.takeFinished()) {
            auto result = intake.take(std::move(read.bytes));
            benchmark::DoNotOptimize(result);
        }
    }
}
BENCHMARK(SettleAndTakeBytePacedFrame);

// A line that never pauses: 4 KiB pieces, each cut at the bound.
void BoundOnAFlood(benchmark::State& state) {
    ReadSettler settler(38400);
    const ByteBuffer piece(4096, 0);
    LineClock::time_point at{};
    for (auto _ : state) {
        settler.arrive(piece, at);
        at += 1us;
        benchmark::DoNotOptimize(settler.takeFinished());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BoundOnAFlood);

} // namespace
} // namespace compass
