/*
 * Turns a module sample into the 25-byte telemetry frame and a received frame back into a reading.
 * Both directions use the same fixed byte offsets and an XOR over the first 24 bytes, kept in the
 * last one, so an offset changed on one side has to change on the other. Decoding checks that last
 * byte before it reads a field.
 */
#include "protocol25/telemetry.h"

#include "console_common/bytes.h"
#include "protocol/wire_fields.h"

namespace compass {

namespace {

using TelemetryBytes = std::span<const std::uint8_t, kTelemetryFrameLength>;

// raw / 10 to the nearest integer, an exact half to the even neighbour, done on
// integers so no tie depends on a binary fraction.
std::int16_t roundedTenths(std::uint16_t hundredths) {
    // 8995 gives 899 rest 5, odd, so 900; 8985 gives 898 rest 5, even, and stays. The largest
    // input, 65535, gives 6554, which fits the result.
    int tenths = hundredths / 10;
    const int rest = hundredths % 10;
    if (rest > 5 || (rest == 5 && tenths % 2 != 0)) {
        ++tenths;
    }
    return static_cast<std::int16_t>(tenths);
}

// The raw sensor counts of the factory capture, offset to unsigned.
std::uint16_t captureCounts(std::int16_t field) {
    return static_cast<std::uint16_t>(field + 32768);
}

} // namespace

ByteBuffer encodeTelemetryFrame(const ModuleSample& sample) {
    ByteBuffer frame(kTelemetryFrameLength, 0);
    frame[1] = sample.status;
    putUnsigned16(frame, 5, captureCounts(sample.fieldX));
    putUnsigned16(frame, 7, captureCounts(sample.fieldY));
    // Has to come after the capture counts: the score takes bytes 4 and 5, and byte 5 already
    // holds half of the first count.
    if (sample.status == static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone)) {
        putUnsigned16(frame, 2, sample.sampleCount);
        putUnsigned16(frame, 4, sample.score);
    } else {
        frame[3] = sample.address;
    }
    putTiltsAndFields(frame, 9, sample);
    putUnsigned16(frame, 21, sample.headingHundredths);
    frame[23] = static_cast<std::uint8_t>(sample.temperature);
    frame[24] = xor8(std::span(frame).first(24));
    return frame;
}

std::optional<TelemetryReading> decode(TelemetryBytes frame) {
    if (xor8(frame.first<kTelemetryFrameLength - 1>()) != frame[kTelemetryFrameLength - 1]) {
        return std::nullopt;
    }
    TelemetryReading reading;
    reading.status = frame[1];
    reading.address = frame[3];
    // The fields in bytes 2 to 6 overlap and are read whatever the status; the status tells which
    // of them mean something.
    reading.calFrameCount = unsigned16(frame, 2);
    reading.calScore = unsigned16(frame, 4);
    reading.captureX = unsigned16(frame, 5);
    reading.captureY = unsigned16(frame, 7);
    reading.tiltXCounts = static_cast<std::int16_t>(signed16(frame, 9));
    reading.tiltYCounts = static_cast<std::int16_t>(signed16(frame, 11));
    reading.tiltX = tiltDegrees(reading.tiltXCounts);
    reading.tiltY = tiltDegrees(reading.tiltYCounts);
    reading.fieldX = fieldValue(signed16(frame, 13));
    reading.fieldY = fieldValue(signed16(frame, 15));
    reading.fieldZ = fieldValue(signed16(frame, 17));
    reading.headingHundredths = unsigned16(frame, 21);
    reading.headingTenths = roundedTenths(reading.headingHundredths);
    reading.heading = reading.headingTenths / 10.0;
    reading.temperature = signed8(frame[23]);
    return reading;
}

} // namespace compass
