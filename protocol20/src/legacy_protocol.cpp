/*
 * Converts between the legacy module's 20-byte frame and its readings or samples, and tells which
 * bytes are commands. Decoding and encoding must agree on the offsets: tilts at 6 and 8, fields at
 * 10, 12 and 14, heading at 16, temperature at 18. No state is kept between calls.
 */
#include "protocol20/legacy_protocol.h"

#include "protocol/wire_fields.h"

#include <array>

namespace compass {

namespace {

using LegacyBytes = std::span<const std::uint8_t, kLegacyFrameLength>;

// Every byte the module takes as a command.
constexpr std::array kCommands{
    CommandCode::Rate1,
    CommandCode::Rate2,
    CommandCode::Rate3,
    CommandCode::Rate4,
    CommandCode::Rate5,
    CommandCode::SingleOutput,
    CommandCode::ContinuousOutput,
    CommandCode::SetZeroHeading,
    CommandCode::HardIronCalStart,
    CommandCode::HardIronCalEnd,
    CommandCode::XAxisMax,
    CommandCode::XAxisMin,
    CommandCode::YAxisMax,
    CommandCode::YAxisMin,
    CommandCode::RecordAxisLimits,
    CommandCode::NorthCorrection,
    CommandCode::ClearNorthCorrection,
    CommandCode::FieldXYMax,
    CommandCode::FieldZMax,
    CommandCode::FieldCompute,
    CommandCode::StopRotation,
    CommandCode::AngleZero1,
    CommandCode::AngleZero2,
    CommandCode::RecordAngleZero,
};

} // namespace

LegacyReading decodeLegacyFrame(LegacyBytes frame) {
    LegacyReading reading;
    reading.tiltRCounts = static_cast<std::int16_t>(signed16(frame, 6));
    reading.tiltPCounts = static_cast<std::int16_t>(signed16(frame, 8));
    reading.tiltR = tiltDegrees(reading.tiltRCounts);
    reading.tiltP = tiltDegrees(reading.tiltPCounts);
    reading.fieldX = fieldValue(signed16(frame, 10));
    reading.fieldY = fieldValue(signed16(frame, 12));
    reading.fieldZ = fieldValue(signed16(frame, 14));
    // At most 65535, so the cast loses nothing. Values of 36000 and more pass unchanged;
    // isPlausible is what turns them down.
    reading.headingHundredths = static_cast<std::uint16_t>(frame[16] * 256 + frame[17]);
    // Kept in hundredths: the tenths carry their fraction.
    reading.headingTenths = reading.headingHundredths / 10.0;
    reading.heading = reading.headingHundredths / 100.0;
    reading.temperature = static_cast<std::int16_t>(signed8(frame[18]));
    return reading;
}

// Bytes 0 to 5 and 19 stay zero, and the sample's address, status, count and score are dropped.
// tiltX lands where decoding reads tiltR, tiltY where it reads tiltP.
ByteBuffer encodeLegacyFrame(const ModuleSample& sample) {
    ByteBuffer frame(kLegacyFrameLength, 0);
    putTiltsAndFields(frame, 6, sample);
    putUnsigned16(frame, 16, sample.headingHundredths);
    // Two's complement: -1 goes out as 0xFF, which signed8 turns back into 255 - 256 = -1.
    frame[18] = static_cast<std::uint8_t>(sample.temperature);
    return frame;
}

// For example, 0xA2 is 162 and matches SingleOutput, while 0 matches nothing.
bool isLegacyCommand(std::uint8_t byte) {
    for (const CommandCode code : kCommands) {
        if (static_cast<std::uint8_t>(code) == byte) {
            return true;
        }
    }
    return false;
}

} // namespace compass
