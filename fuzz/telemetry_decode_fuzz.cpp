// decode of the 25-byte telemetry frame, and every text the window makes of a
// decoded frame, on any bytes.
#include "console_common/bytes.h"
#include "console_common/heading_dial.h"
#include "console_common/number_text.h"
#include "fuzz_input.h"
#include "protocol25/description.h"
#include "protocol25/telemetry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using compass::kTelemetryFrameLength;
using Frame = std::array<std::uint8_t, kTelemetryFrameLength>;

int signed16(const Frame& f, int at) {
    const int value = f[at] * 256 + f[at + 1];
    return value >= 32768 ? value - 65536 : value;
}

int unsigned16(const Frame& f, int at) {
    return f[at] * 256 + f[at + 1];
}

// The decoded fields against the frame layout, computed here independently.
void checkReading(const Frame& f, const compass::TelemetryReading& r) {
    FUZZ_CHECK(r.status == f[1]);
    FUZZ_CHECK(r.address == f[3]);
    FUZZ_CHECK(r.calFrameCount == unsigned16(f, 2));
    FUZZ_CHECK(r.calScore == unsigned16(f, 4));
    FUZZ_CHECK(r.captureX == unsigned16(f, 5));
    FUZZ_CHECK(r.captureY == unsigned16(f, 7));
    FUZZ_CHECK(r.tiltX == signed16(f, 9) / 3141.59 * 180.0);
    FUZZ_CHECK(r.tiltY == signed16(f, 11) / 3141.59 * 180.0);
    FUZZ_CHECK(r.fieldX == signed16(f, 13) / 65536.0 * 5.0);
    FUZZ_CHECK(r.fieldY == signed16(f, 15) / 65536.0 * 5.0);
    FUZZ_CHECK(r.fieldZ == signed16(f, 17) / 65536.0 * 5.0);
    // Ties of raw / 10 are exact in binary, so the default rounding mode
    // (to nearest, ties to even) is the reference.
    const double tenths = std::nearbyint(unsigned16(f, 21) / 10.0);
    FUZZ_CHECK(r.headingTenths == tenths);
    FUZZ_CHECK(r.heading == r.headingTenths / 10.0);
    FUZZ_CHECK(r.temperature == (f[23] >= 128 ? f[23] - 256 : f[23]));
    FUZZ_CHECK(r.carriesAddress() == (f[1] != 171));
}

void checkFixed(double value, int decimals) {
    const std::string text = compass::formatFixed(value, decimals);
    const auto point = text.find('.');
    FUZZ_CHECK(point != std::string::npos && point > 0);
    FUZZ_CHECK(text.size() - point - 1 == static_cast<std::size_t>(decimals));
    FUZZ_CHECK(std::fabs(std::strtod(text.c_str(), nullptr) - value) <=
               0.5 * std::pow(10.0, -decimals) + 1e-9);
}

// What the window shows of a frame: the readouts, the dial and the echo.
void showReading(const Frame& f, const compass::TelemetryReading& r) {
    checkFixed(r.tiltX, 3);
    checkFixed(r.tiltY, 3);
    checkFixed(r.fieldX, 4);
    checkFixed(r.fieldY, 4);
    checkFixed(r.fieldZ, 4);
    FUZZ_CHECK(compass::formatPlain(r.temperature) == std::to_string(r.temperature));
    compass::DialState dial;
    compass::showHeading(dial, compass::addressedProtocol().dial, r.headingTenths, r.heading);
    FUZZ_CHECK(!dial.headingText.empty());
    const std::string echo = compass::hexEcho(f);
    FUZZ_CHECK(!echo.empty() && echo.back() == ' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compass::fuzz::FuzzInput input(data, size);
    Frame frame{};
    const auto bytes = input.bytes(frame.size());
    std::copy(bytes.begin(), bytes.end(), frame.begin());

    // The frame as it came, which mostly fails its checksum ...
    const bool checksumGood = compass::xor8(std::span(frame).first(24)) == frame[24];
    const auto asCame = compass::decode(frame);
    FUZZ_CHECK(asCame.has_value() == checksumGood);
    if (asCame) {
        checkReading(frame, *asCame);
    }
    // ... and the same bytes with the checksum made good, which always decode.
    frame[24] = compass::xor8(std::span(frame).first(24));
    const auto good = compass::decode(frame);
    FUZZ_CHECK(good.has_value());
    checkReading(frame, *good);
    showReading(frame, *good);
    return 0;
}
