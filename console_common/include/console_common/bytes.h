#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace compass {

using ByteBuffer = std::vector<std::uint8_t>;

// XOR of a run of bytes, starting from 0.
std::uint8_t xor8(std::span<const std::uint8_t> bytes);

// Upper-case hex without leading zero, each byte followed by one space: "AA 5 0 ".
std::string hexEcho(std::span<const std::uint8_t> bytes);

} // namespace compass
