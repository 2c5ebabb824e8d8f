// decodeLegacyFrame on any 20 bytes, with the texts compass20 makes of it.
#include "console_common/bytes.h"
#include "console_common/heading_dial.h"
#include "console_common/number_text.h"
#include "fuzz_input.h"
#include "protocol20/legacy_description.h"
#include "protocol20/legacy_protocol.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using compass::kLegacyFrameLength;
using Frame = std::array<std::uint8_t, kLegacyFrameLength>;

// Reads two bytes, high byte first, as two's complement: FF FE gives 65534 and so -2, and 80 00
// gives -32768.
int signed16(const Frame& f, int at) {
    const int value = f[at] * 256 + f[at + 1];
    return value >= 32768 ? value - 65536 : value;
}

// The doubles are compared exactly, so the decoder has to keep this order of operations: a merely
// algebraic equal, such as one folded factor for 180.0 / 3141.59, may round differently in the
// last bit and abort.
void checkReading(const Frame& f, const compass::LegacyReading& r) {
    FUZZ_CHECK(r.tiltR == signed16(f, 6) / 3141.59 * 180.0);
    FUZZ_CHECK(r.tiltP == signed16(f, 8) / 3141.59 * 180.0);
    FUZZ_CHECK(r.fieldX == signed16(f, 10) / 65536.0 * 5.0);
    FUZZ_CHECK(r.fieldY == signed16(f, 12) / 65536.0 * 5.0);
    FUZZ_CHECK(r.fieldZ == signed16(f, 14) / 65536.0 * 5.0);
    // Unlike the tilts and fields, the heading stays unsigned: 8C A0 is 36000, so 3600.0 tenths
    // and 360.0, and nothing stops it short of 655.35.
    const int hundredths = f[16] * 256 + f[17];
    FUZZ_CHECK(r.headingHundredths == hundredths);
    FUZZ_CHECK(r.headingTenths == hundredths / 10.0);
    FUZZ_CHECK(r.heading == hundredths / 100.0);
    // One signed byte: F6 is 246, hence -10.
    FUZZ_CHECK(r.temperature == (f[18] >= 128 ? f[18] - 256 : f[18]));
}

bool sameReading(const compass::LegacyReading& a, const compass::LegacyReading& b) {
    return a.tiltR == b.tiltR && a.tiltP == b.tiltP && a.fieldX == b.fieldX &&
           a.fieldY == b.fieldY && a.fieldZ == b.fieldZ &&
           a.headingHundredths == b.headingHundredths && a.headingTenths == b.headingTenths &&
           a.heading == b.heading && a.temperature == b.temperature;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compass::fuzz::FuzzInput input(data, size);
    // Zeroed first, because an input shorter than a frame fills only its front.
    Frame frame{};
    const auto bytes = input.bytes(frame.size());
    std::copy(bytes.begin(), bytes.end(), frame.begin());

    const compass::LegacyReading reading = compass::decodeLegacyFrame(frame);
    checkReading(frame, reading);

    // Bytes 0 to 5 and 19 are echoed only.
    Frame other = frame;
    // Inverting every bit changes each of these bytes whatever the input held.
    for (int at : {0, 1, 2, 3, 4, 5, 19}) {
        other[at] = static_cast<std::uint8_t>(~other[at]);
    }
    FUZZ_CHECK(sameReading(compass::decodeLegacyFrame(other), reading));

    // The pieces of the log line and the readouts.
    for (double value : {reading.tiltR, reading.tiltP}) {
        // Only the decimal point is looked for; wrong digits would pass.
        FUZZ_CHECK(compass::format0_000(value).find('.') != std::string::npos);
    }
    for (double value : {reading.fieldX, reading.fieldY, reading.fieldZ}) {
        FUZZ_CHECK(compass::format0_0000(value).find('.') != std::string::npos);
    }
    FUZZ_CHECK(compass::format0_0(reading.heading).find('.') != std::string::npos);
    compass::DialState dial;
    // No result is checked here: the call just has to survive headings beyond a full circle.
    compass::showHeading(dial, compass::legacyProtocol().dial, reading.headingTenths,
                         reading.heading);
    // At most 65535, five digits, so the number fits the width of six.
    const std::string counter = compass::fixedWidth6(std::to_string(frame[0] * 256 + frame[1]));
    FUZZ_CHECK(counter.size() == 6);
    FUZZ_CHECK(compass::hexEcho(frame).size() >= 2 * kLegacyFrameLength);
    return 0;
}
