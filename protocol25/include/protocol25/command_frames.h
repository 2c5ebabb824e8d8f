#pragma once

#include "console_common/bytes.h"
#include "link/port_writer.h"
#include "protocol/command_code.h"

#include <array>
#include <cstdint>

namespace compass {

inline constexpr int kCoefficientCount = 26;

ByteBuffer encodeCommandFrame(std::uint8_t address, std::uint8_t code);            // 6 bytes
ByteBuffer encodeAddressWriteFrame(std::uint8_t address, std::uint8_t newAddress); // 7 bytes
ByteBuffer encodeCoefficientFrame(std::uint8_t address,
                                  const std::array<float, kCoefficientCount>& coefficients); // 111

// The one sender of command frames. False when the code does not fit a byte
// (nothing is written) or the write fails.
[[nodiscard]] bool SendCommand(PortWriter& port, std::uint8_t address, std::int16_t code);
[[nodiscard]] inline bool SendCommand(PortWriter& port, std::uint8_t address, CommandCode code) {
    return SendCommand(port, address, static_cast<std::int16_t>(code));
}

} // namespace compass
