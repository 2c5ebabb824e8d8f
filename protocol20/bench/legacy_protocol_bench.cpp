/*
 * Measures what one legacy frame costs, from its bytes to the texts and the log line, and beside
 * it the decode alone, so that the difference between the two shows the price of the formatting.
 * Both run on the same constant frame.
 */
#include "console_common/bytes.h"
#include "console_common/heading_dial.h"
#include "console_common/number_text.h"
#include "protocol20/legacy_description.h"
#include "protocol20/legacy_protocol.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>

namespace compass {
namespace {

// Tilts of a few degrees, heading 45.25 degrees, temperature 25.
constexpr std::array<std::uint8_t, kLegacyFrameLength> kTypicalFrame{
    0x55, 0xAA, 0x00, 0x14, 0x00, 0x00, 0x00, 0xAF, 0xFF, 0x4C,
    0x08, 0x00, 0xF3, 0x21, 0x05, 0x9E, 0x11, 0xAD, 0x19, 0x00};

// Everything the window derives from one frame before it draws and appends
// the log line, the line itself included.
void DecodeAndDisplayTexts(benchmark::State& state) {
    // Lives across the iterations, so its texts and needle are updated rather than built anew. The
    // frame's 45.25 degrees is a diagonal heading, which makes showHeading compute the needle too.
    DialState dial;
    const int frameCounter = 1;
    for (auto _ : state) {
        const auto reading = decodeLegacyFrame(kTypicalFrame);
        std::string echo = hexEcho(kTypicalFrame);
        std::string tiltP = format0_000(reading.tiltP);
        std::string tiltR = format0_000(reading.tiltR);
        std::string temperature = formatPlain(reading.temperature);
        std::string fieldX = format0_0000(reading.fieldX);
        std::string fieldY = format0_0000(reading.fieldY);
        std::string fieldZ = format0_0000(reading.fieldZ);
        // Must come before the log line, which reads the sector and heading texts it leaves in the
        // dial.
        showHeading(dial, legacyProtocol().dial, reading.headingTenths, reading.heading);
        std::string line = fixedWidth6(formatPlain(frameCounter)) + "  罗盘指向：  " +
                           dial.sectorText + "  " + dial.headingText + "俯仰： " + tiltR +
                           "横滚： " + tiltP + "温度：  " + temperature;
        // Keeps the compiler from dropping unused results. The tilts and the temperature need no
        // call of their own, as they go into the line.
        benchmark::DoNotOptimize(echo);
        benchmark::DoNotOptimize(fieldX);
        benchmark::DoNotOptimize(fieldY);
        benchmark::DoNotOptimize(fieldZ);
        benchmark::DoNotOptimize(dial);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(DecodeAndDisplayTexts);

void DecodeOnly(benchmark::State& state) {
    for (auto _ : state) {
        auto reading = decodeLegacyFrame(kTypicalFrame);
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(DecodeOnly);

} // namespace
} // namespace compass
