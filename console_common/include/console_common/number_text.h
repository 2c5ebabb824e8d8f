#pragma once

#include <string>
#include <string_view>

namespace compass {

// The number patterns "0.0", "0.000" and "0.0000": at least one integer digit,
// exactly `decimals` decimals, halves away from zero on the decimal value a
// person reads (the double taken to 15 significant digits), a full stop as the
// point, and no minus sign on a value that rounds to zero.
std::string formatFixed(double value, int decimals);
inline std::string format0_0(double v) {
    return formatFixed(v, 1);
}
inline std::string format0_000(double v) {
    return formatFixed(v, 3);
}
inline std::string format0_0000(double v) {
    return formatFixed(v, 4);
}

// Plain number text of an integer: digits, a minus sign when negative.
std::string formatPlain(long long value);

// Shortest plain decimal form of a double, no trailing zeros and a point only
// when needed ("45.3", "90", "0"), taken to 15 significant digits.
std::string formatShortest(double value);

// The 6-character field: left-aligned, filled with spaces, cut to 6.
std::string fixedWidth6(std::string_view ascii);

} // namespace compass
