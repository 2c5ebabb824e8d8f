/*
 * Lays out a turntable reading as the bytes of a telemetry frame, with address, status and
 * checksum, or of a 20-byte legacy frame without them. Both start from zeroed buffers, so bytes
 * not written go out as 0, and both store 16-bit values high byte first.
 */
#include "sim/module_frames.h"

#include "protocol25/telemetry.h"

#include <span>

namespace compass::sim {

namespace {

// The high byte goes first: 0x1234 at 5 puts 12 in byte 5 and 34 in byte 6.
void put16(ByteBuffer& frame, std::size_t at, std::uint16_t value) {
    frame[at] = static_cast<std::uint8_t>(value >> 8);
    frame[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

void putSigned16(ByteBuffer& frame, std::size_t at, std::int16_t value) {
    put16(frame, at, static_cast<std::uint16_t>(value));
}

// The raw sensor counts of the factory capture, offset to unsigned.
std::uint16_t captureCounts(std::int16_t field) {
    // The sum is computed as an int and cannot overflow: -32768 gives 0, 0 gives 32768 and 32767
    // gives 65535.
    return static_cast<std::uint16_t>(field + 32768);
}

} // namespace

ByteBuffer encodeTelemetryFrame(const TurntableReading& reading, std::uint8_t address,
                                const FrameStatus& status) {
    ByteBuffer frame(kTelemetryFrameLength, 0);
    frame[1] = status.code;
    put16(frame, 5, captureCounts(reading.fieldX));
    put16(frame, 7, captureCounts(reading.fieldY));
    if (status.code == static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone)) {
        // In this status byte 3 holds the low byte of the sample count, so the frame carries no
        // address.
        put16(frame, 2, status.sampleCount);
        put16(frame, 4, status.score);
    } else {
        frame[3] = address;
    }
    putSigned16(frame, 9, reading.tiltX);
    putSigned16(frame, 11, reading.tiltY);
    putSigned16(frame, 13, reading.fieldX);
    putSigned16(frame, 15, reading.fieldY);
    putSigned16(frame, 17, reading.fieldZ);
    put16(frame, 21, reading.headingHundredths);
    frame[23] = static_cast<std::uint8_t>(reading.temperature);
    // Covers bytes 0 to 23, so it must come after all other writes.
    frame[24] = xor8(std::span(frame).first(24));
    return frame;
}

ByteBuffer encodeLegacyFrame(const TurntableReading& reading) {
    ByteBuffer frame(20, 0);
    putSigned16(frame, 6, reading.tiltX);
    putSigned16(frame, 8, reading.tiltY);
    putSigned16(frame, 10, reading.fieldX);
    putSigned16(frame, 12, reading.fieldY);
    putSigned16(frame, 14, reading.fieldZ);
    put16(frame, 16, reading.headingHundredths);
    frame[18] = static_cast<std::uint8_t>(reading.temperature);
    return frame;
}

} // namespace compass::sim
