#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace compass {

// Reads a numeric text box the way every box of the consoles is read: blanks,
// tabs and line feeds anywhere are skipped, then the longest leading number is
// taken (sign, digits with one point, exponent with E or D, or &H / &O
// prefixes). A text with no number reads as 0. &H and &O digits read as a
// non-negative value ("&HFFFF" is 65535); a number beyond the range of a double
// reads as plus or minus infinity, which every narrowing reports as overflow.
double parseNumber(std::string_view utf8Text);

// Round half to even, then test the range. An empty result is an overflow the
// caller must handle; nothing is clamped.
[[nodiscard]] std::optional<std::uint8_t> narrowToByte(double value);
[[nodiscard]] std::optional<std::int16_t> narrowToInt16(double value);

} // namespace compass
