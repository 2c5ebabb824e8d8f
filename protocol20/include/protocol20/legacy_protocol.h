#pragma once

#include "console_common/bytes.h"
#include "protocol/command_code.h"
#include "protocol/protocol_description.h"

#include <cstdint>
#include <span>

namespace compass {

inline constexpr int kLegacyFrameLength = 20;

struct LegacyReading {
    double tiltR = 0;
    double tiltP = 0;
    std::int16_t tiltRCounts = 0; // thousandths of a radian, as the wire carries them
    std::int16_t tiltPCounts = 0;
    double fieldX = 0;
    double fieldY = 0;
    double fieldZ = 0;
    std::uint16_t headingHundredths = 0;
    // Not rounded: 9005 gives 900.5, which the legacy design's dial takes for
    // south-east, not east; the addressed reading rounds to whole tenths.
    double headingTenths = 0;
    double heading = 0;
    std::int16_t temperature = 0;
};

// Every 20 bytes decode; there is no checksum.
LegacyReading decodeLegacyFrame(std::span<const std::uint8_t, kLegacyFrameLength> frame);

// The module's frame of a sample; the legacy frame has no address or status.
ByteBuffer encodeLegacyFrame(const ModuleSample& sample);

// Whether the module takes the byte as a command; it ignores any other.
bool isLegacyCommand(std::uint8_t byte);

} // namespace compass
