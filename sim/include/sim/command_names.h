#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace compass::sim {

// The name of a command code as the consoles know it ("SingleOutput"); empty
// for a code no console sends.
std::string_view commandName(std::uint8_t code);

// Bytes as the report lines show them: two upper-case hex digits each, spaced.
std::string hexBytes(const std::uint8_t* bytes, std::size_t count);

} // namespace compass::sim
