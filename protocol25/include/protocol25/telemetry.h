#pragma once

#include "console_common/bytes.h"
#include "protocol/protocol_description.h"

#include <cstdint>
#include <optional>
#include <span>

namespace compass {

inline constexpr int kTelemetryFrameLength = 25;

// Status codes of byte 1 that the console reacts to.
enum class CalibrationStatus : std::uint8_t {
    SoftIronDone = 171,
    SoftIronFailed = 172,
    SoftIronTooFewSamples = 173,
    HardIronDone = 209,
};

struct TelemetryReading {
    std::uint8_t address = 0;
    std::uint8_t status = 0;
    double tiltX = 0;
    double tiltY = 0;
    std::int16_t tiltXCounts = 0; // thousandths of a radian, as the wire carries them
    std::int16_t tiltYCounts = 0;
    double fieldX = 0;
    double fieldY = 0;
    double fieldZ = 0;
    std::uint16_t headingHundredths = 0; // the raw field, at the module's resolution
    // Whole tenths, rounded from the wire's hundredths as this console's design
    // does, so 9005 is 900, exactly east; the legacy reading keeps the fraction.
    std::int16_t headingTenths = 0;
    double heading = 0;
    int temperature = 0;
    std::uint16_t calFrameCount = 0;
    std::uint16_t calScore = 0;
    std::uint16_t captureX = 0;
    std::uint16_t captureY = 0;

    // A status-171 frame carries the sample count in bytes 2-3, so its byte 3
    // is not the module's address.
    bool carriesAddress() const {
        return status != static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone);
    }
};

// The module's frame of a sample, checksum included. A soft-iron result
// carries the sample count and score in bytes 2 to 5, in place of the address.
ByteBuffer encodeTelemetryFrame(const ModuleSample& sample);

// Empty on a checksum failure; every 25 bytes with a good checksum decode.
std::optional<TelemetryReading> decode(std::span<const std::uint8_t, kTelemetryFrameLength> frame);

} // namespace compass
