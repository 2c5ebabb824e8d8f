/*
 * Builds the three kinds of outgoing frame, each ending in an XOR checksum that is filled in last,
 * and sends plain commands through a port writer.
 */
#include "protocol25/command_frames.h"

#include <bit>

namespace compass {

namespace {

constexpr std::uint8_t kSync = 0xAA;
constexpr std::uint8_t kSetAddressMarker = 0xFF;

} // namespace

ByteBuffer encodeCommandFrame(std::uint8_t address, std::uint8_t code) {
    ByteBuffer frame{kSync, kSync, 0x04, address, code, 0};
    // The two sync bytes cancel out: address 9 with code 164 gives 0x04 ^ 0x09 ^ 0xA4 = 0xA9.
    frame[5] = xor8(std::span(frame).first(5));
    return frame;
}

ByteBuffer encodeAddressWriteFrame(std::uint8_t address, std::uint8_t newAddress) {
    ByteBuffer frame{kSync, kSync, 0x05, address, kSetAddressMarker, newAddress, 0};
    frame[6] = xor8(std::span(frame).first(6));
    return frame;
}

ByteBuffer encodeCoefficientFrame(std::uint8_t address,
                                  const std::array<float, kCoefficientCount>& coefficients) {
    // A zero lead byte goes out ahead of the sync pair; the length byte counts
    // from itself to the checksum.
    ByteBuffer frame(6 + 4 * kCoefficientCount + 1, 0);
    frame[1] = kSync;
    frame[2] = kSync;
    // 108 bytes: length, address, code, 26 floats of 4 bytes and the checksum.
    frame[3] = 0x6C;
    frame[4] = address;
    frame[5] = static_cast<std::uint8_t>(CommandCode::AngleCompWrite);
    for (int i = 0; i < kCoefficientCount; ++i) {
        const auto bits = std::bit_cast<std::uint32_t>(coefficients[i]);
        for (int j = 0; j < 4; ++j) {
            // Lowest byte first, whatever the host's byte order: 1.0f is 0x3F800000 and goes out
            // as 00 00 80 3F.
            frame[6 + 4 * i + j] = static_cast<std::uint8_t>(bits >> (8 * j));
        }
    }
    // Covers bytes 1 to 109, leaving out the lead byte and the checksum's own place.
    frame.back() = xor8(std::span(frame).subspan(1, frame.size() - 2));
    return frame;
}

bool SendCommand(PortWriter& port, std::uint8_t address, std::int16_t code) {
    // Checked before the cast, which would turn 256 into code 0.
    if (code < 0 || code > 255) {
        return false;
    }
    return port.write(encodeCommandFrame(address, static_cast<std::uint8_t>(code)));
}

} // namespace compass
