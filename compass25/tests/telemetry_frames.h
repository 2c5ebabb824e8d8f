/*
 * Builds 25-byte telemetry frames for the tests. Chained setters fill a zeroed array, with
 * two-byte values high byte first, and bytes() copies it and adds the checksum, so a Frame can be
 * reused after it has given its bytes.
 */
#pragma once

#include "console_common/bytes.h"

#include <array>
#include <cstdint>

namespace compass::testing {

// A telemetry frame put together field by field, its checksum in byte 24.
class Frame {
public:
    // Address 1 is the default, so a frame with nothing else set has the checksum 0x01.
    Frame() { address(1); }

    Frame& status(std::uint8_t v) { return byte(1, v); }
    Frame& address(std::uint8_t v) { return byte(3, v); }
    Frame& count(std::uint16_t v) { return word(2, v); }
    Frame& score(std::uint16_t v) { return word(4, v); }
    Frame& capture(std::uint16_t x, std::uint16_t y) { return word(5, x).word(7, y); }
    Frame& tilts(std::int16_t x, std::int16_t y) { return signedWord(9, x).signedWord(11, y); }
    Frame& fields(std::int16_t x, std::int16_t y, std::int16_t z) {
        return signedWord(13, x).signedWord(15, y).signedWord(17, z);
    }
    Frame& heading(std::uint16_t hundredths) { return word(21, hundredths); }
    Frame& temperature(std::int8_t v) { return byte(23, static_cast<std::uint8_t>(v)); }

    // The checksum is the XOR of bytes 0 to 23.
    ByteBuffer bytes() const {
        ByteBuffer out(bytes_.begin(), bytes_.end());
        std::uint8_t sum = 0;
        for (int i = 0; i < 24; ++i) {
            sum = static_cast<std::uint8_t>(sum ^ out[i]);
        }
        out[24] = sum;
        return out;
    }
    ByteBuffer withBadChecksum() const {
        ByteBuffer out = bytes();
        // XOR with a nonzero constant changes the value whatever it was, for example 0x01 to 0x5B.
        out[24] = static_cast<std::uint8_t>(out[24] ^ 0x5A);
        return out;
    }

private:
    Frame& byte(int i, std::uint8_t v) {
        bytes_[i] = v;
        return *this;
    }
    // A heading of 4530 is 0x11B2, stored as 0x11 and then 0xB2.
    Frame& word(int i, std::uint16_t v) {
        bytes_[i] = static_cast<std::uint8_t>(v >> 8);
        bytes_[i + 1] = static_cast<std::uint8_t>(v & 0xFF);
        return *this;
    }
    Frame& signedWord(int i, std::int16_t v) { return word(i, static_cast<std::uint16_t>(v)); }

    std::array<std::uint8_t, 25> bytes_{};
};

} // namespace compass::testing
