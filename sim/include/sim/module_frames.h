#pragma once

#include "console_common/bytes.h"
#include "sim/turntable.h"

#include <cstdint>

namespace compass::sim {

// The status byte of a telemetry frame and what a soft-iron result carries.
struct FrameStatus {
    std::uint8_t code = 0;
    std::uint16_t sampleCount = 0; // bytes 2-3 with code 171, in place of the address
    std::uint16_t score = 0;       // bytes 4-5 with code 171
};

// The module's side of the wire: the frames the consoles decode.
ByteBuffer encodeTelemetryFrame(const TurntableReading& reading, std::uint8_t address,
                                const FrameStatus& status);    // 25 bytes
ByteBuffer encodeLegacyFrame(const TurntableReading& reading); // 20 bytes

} // namespace compass::sim
