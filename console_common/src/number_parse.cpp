#include "console_common/number_parse.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace compass {

namespace {

bool isSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Digits of a radix number after &H or &O, up to the first misfit.
double readRadix(std::string_view digits, int radix) {
    double value = 0;
    for (char c : digits) {
        const int d = hexValue(c);
        if (d < 0 || d >= radix) {
            break;
        }
        value = value * radix + d;
    }
    return value;
}

// An exponent far beyond the range of a double: keeps the text short and the
// sum below overflow while still reading as out of range.
constexpr long kExponentCap = 100000;

double readDecimal(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    std::string mantissa;
    bool seenPoint = false;
    bool seenDigit = false;
    // Decimal position of the first non-zero digit, for telling overflow from
    // underflow when the value is out of a double's range.
    long magnitude = 0;
    bool seenNonZero = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            seenDigit = true;
            mantissa += c;
            if (!seenNonZero && c != '0') {
                seenNonZero = true;
            }
            if (seenNonZero && !seenPoint) {
                ++magnitude;
            } else if (!seenNonZero && seenPoint) {
                --magnitude;
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            mantissa += '.';
        } else {
            break;
        }
    }
    if (!seenDigit || !seenNonZero) {
        return 0;
    }

    long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        // An exponent letter without digits is a misfit: the number ends before it.
        for (; j < text.size() && isDigit(text[j]); ++j) {
            if (exponent < kExponentCap) {
                exponent = exponent * 10 + (text[j] - '0');
            }
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }

    const std::string number = mantissa + 'e' + std::to_string(exponent);
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{}) {
        value = 0;
    }
    return negative ? -value : value;
}

} // namespace

double parseNumber(std::string_view utf8Text) {
    std::string text;
    text.reserve(utf8Text.size());
    for (char c : utf8Text) {
        if (!isSkipped(c)) {
            text += c;
        }
    }

    double value = 0;
    if (text.size() >= 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h')) {
        value = readRadix(std::string_view(text).substr(2), 16);
    } else if (text.size() >= 2 && text[0] == '&' && (text[1] == 'O' || text[1] == 'o')) {
        value = readRadix(std::string_view(text).substr(2), 8);
    } else {
        value = readDecimal(text);
    }
    // "-0" reads as plain 0.
    return value == 0 ? 0.0 : value;
}

namespace {

// Nearest integer, an exact half going to the even neighbour, independent of
// the floating-point rounding mode.
std::optional<double> roundHalfEven(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double floor = std::floor(value);
    const double rest = value - floor;
    if (rest < 0.5) {
        return floor;
    }
    if (rest > 0.5) {
        return floor + 1;
    }
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

template <typename Int> std::optional<Int> narrow(double value) {
    const auto rounded = roundHalfEven(value);
    if (!rounded || *rounded < std::numeric_limits<Int>::min() ||
        *rounded > std::numeric_limits<Int>::max()) {
        return std::nullopt;
    }
    return static_cast<Int>(*rounded);
}

} // namespace

std::optional<std::uint8_t> narrowToByte(double value) {
    return narrow<std::uint8_t>(value);
}

std::optional<std::int16_t> narrowToInt16(double value) {
    return narrow<std::int16_t>(value);
}

} // namespace compass
