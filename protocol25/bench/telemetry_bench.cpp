/*
 * Measures the work done for one good telemetry frame, once with all display texts and the dial,
 * once as decoding alone. Both benchmarks use the same fixed frame, so the gap between them is the
 * cost of formatting and of showHeading.
 */
#include "console_common/bytes.h"
#include "console_common/heading_dial.h"
#include "console_common/number_text.h"
#include "protocol25/description.h"
#include "protocol25/telemetry.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>

namespace compass {
namespace {

// A typical frame: address 1, tilts of a few degrees, heading 45.3 degrees.
std::array<std::uint8_t, kTelemetryFrameLength> typicalFrame() {
    std::array<std::uint8_t, kTelemetryFrameLength> frame{
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAF, 0xFF, 0x4C,
        0x08, 0x00, 0xF3, 0x21, 0x05, 0x9E, 0x00, 0x00, 0x11, 0xB2, 0x19, 0x00};
    // Computed over the 24 bytes before it, so edits to the table above keep the frame valid. The
    // benchmark below dereferences the decoded reading unchecked and relies on this.
    frame[24] = xor8(std::span(frame).first(24));
    return frame;
}

// Everything the window derives from one good frame before it draws.
void DecodeAndDisplayTexts(benchmark::State& state) {
    // Built outside the loop and so not timed.
    const auto frame = typicalFrame();
    // One dial serves all iterations, so showHeading updates a used state, as with a stream of
    // frames.
    DialState dial;
    for (auto _ : state) {
        const auto reading = decode(frame);
        std::string echo = hexEcho(frame);
        std::string address = "当前地址: " + formatPlain(reading->address);
        std::string tiltX = format0_000(reading->tiltX);
        std::string tiltY = format0_000(reading->tiltY);
        std::string fieldX = format0_0000(reading->fieldX);
        std::string fieldY = format0_0000(reading->fieldY);
        std::string fieldZ = format0_0000(reading->fieldZ);
        std::string temperature = formatPlain(reading->temperature);
        showHeading(dial, addressedProtocol().dial, reading->headingTenths, reading->heading);
        // Marks each result as used, so the compiler can't drop the work that made it.
        benchmark::DoNotOptimize(echo);
        benchmark::DoNotOptimize(address);
        benchmark::DoNotOptimize(tiltX);
        benchmark::DoNotOptimize(tiltY);
        benchmark::DoNotOptimize(fieldX);
        benchmark::DoNotOptimize(fieldY);
        benchmark::DoNotOptimize(fieldZ);
        benchmark::DoNotOptimize(temperature);
        benchmark::DoNotOptimize(dial);
    }
}
BENCHMARK(DecodeAndDisplayTexts);

// The baseline: checksum and field decoding without any text.
void DecodeOnly(benchmark::State& state) {
    const auto frame = typicalFrame();
    for (auto _ : state) {
        auto reading = decode(frame);
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(DecodeOnly);

} // namespace
} // namespace compass
