/*
 * Folds bytes into one XOR value and renders them as spaced hex text.
 */
#include "console_common/bytes.h"

namespace compass {

std::uint8_t xor8(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes) {
        sum ^= b;
    }
    return sum;
}

std::string hexEcho(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a space are the most a byte takes, so appending never reallocates.
    text.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        if (b >= 16) {
            text += kDigits[b >> 4];
        }
        text += kDigits[b & 0x0F];
        text += ' ';
    }
    return text;
}

} // namespace compass
