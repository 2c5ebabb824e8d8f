#include "link/frame_intake.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <utility>

namespace compass {
namespace {

// A receive buffer that always holds one whole frame, as when the module
// sends faster than the poll takes.
class SettledSource : public ByteSource {
public:
    explicit SettledSource(ByteBuffer frame) : frame_(std::move(frame)) {}
    std::int16_t available() override { return static_cast<std::int16_t>(frame_.size()); }
    ByteBuffer takeAll() override { return frame_; }

private:
    ByteBuffer frame_;
};

// One tick that takes and accepts a settled 25-byte buffer: the count agrees
// with the one the intake remembers from its previous take.
void TickOnSettledFrame(benchmark::State& state) {
    SettledSource source(ByteBuffer(25, 0x5A));
    FrameIntake intake(IntakeSettings::compass25());
    intake.tick(source); // remembers the count
    for (auto _ : state) {
        auto result = intake.tick(source);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(TickOnSettledFrame);

void IdleTick(benchmark::State& state) {
    SettledSource source(ByteBuffer{});
    FrameIntake intake(IntakeSettings::compass25());
    for (auto _ : state) {
        auto result = intake.tick(source);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(IdleTick);

} // namespace
} // namespace compass
