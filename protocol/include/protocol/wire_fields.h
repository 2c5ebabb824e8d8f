#pragma once

#include "protocol/protocol_description.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace compass {

// The fields both module protocols share: big-endian 16-bit words, two's
// complement where signed, and the scaling of tilts and fields.

inline std::uint16_t unsigned16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] * 256 + bytes[at + 1]);
}

inline int signed16(std::span<const std::uint8_t> bytes, std::size_t at) {
    const int value = unsigned16(bytes, at);
    return value >= 32768 ? value - 65536 : value;
}

inline void putUnsigned16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

inline void putSigned16(std::span<std::uint8_t> bytes, std::size_t at, std::int16_t value) {
    putUnsigned16(bytes, at, static_cast<std::uint16_t>(value));
}

// The two tilts and the three field axes, five words from `at` on, as both
// frames carry them.
inline void putTiltsAndFields(std::span<std::uint8_t> bytes, std::size_t at,
                              const ModuleSample& sample) {
    for (const std::int16_t word :
         {sample.tiltX, sample.tiltY, sample.fieldX, sample.fieldY, sample.fieldZ}) {
        putSigned16(bytes, at, word);
        at += 2;
    }
}

inline int signed8(std::uint8_t byte) {
    return byte >= 128 ? byte - 256 : byte;
}

// 3141.59 is the module's own rounding of 1000 pi; the raw value counts
// thousandths of a radian.
inline double tiltDegrees(int raw) {
    return raw / 3141.59 * 180.0;
}

// 65536 counts to 5 units.
inline double fieldValue(int raw) {
    return raw / 65536.0 * 5.0;
}

} // namespace compass
