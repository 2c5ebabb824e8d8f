#include "console_common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace compass {

namespace {

constexpr int kSignificantDigits = 15;

// The value as a person reads it: its 15 significant decimal digits and the
// power of ten of the first one. std::to_chars ignores the locale, so the
// decimal point of a Qt program's LC_NUMERIC cannot leak in.
struct DecimalDigits {
    bool negative = false;
    std::string digits; // exactly kSignificantDigits digits, no point
    int exponent = 0;   // value = d.ddd... x 10^exponent
};

DecimalDigits decimalDigits(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, kSignificantDigits - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));

    DecimalDigits d;
    std::size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    const std::size_t e = text.find('e');
    for (; i < e; ++i) {
        if (text[i] != '.') {
            d.digits += text[i];
        }
    }
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    d.exponent);
    return d;
}

std::string nonFinite(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    return value < 0 ? "-Infinity" : "Infinity";
}

} // namespace

std::string formatFixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        return nonFinite(value);
    }
    decimals = std::max(decimals, 0);
    const DecimalDigits d = decimalDigits(value);

    // Digits from the first significant one down to the last shown decimal.
    const int kept = d.exponent + 1 + decimals;
    std::string digits;
    if (kept >= kSignificantDigits) {
        digits = d.digits + std::string(static_cast<std::size_t>(kept - kSignificantDigits), '0');
    } else if (kept >= 0) {
        digits = d.digits.substr(0, static_cast<std::size_t>(kept));
        // Halves away from zero: the magnitude goes up when the first dropped
        // digit is 5 or more, whatever its sign.
        if (d.digits[static_cast<std::size_t>(kept)] >= '5') {
            std::size_t pos = digits.size();
            while (pos > 0 && digits[pos - 1] == '9') {
                digits[--pos] = '0';
            }
            if (pos == 0) {
                digits.insert(digits.begin(), '1');
            } else {
                ++digits[pos - 1];
            }
        }
    }
    // `digits` now holds the shown value in units of 10^-decimals.
    const auto width = static_cast<std::size_t>(decimals) + 1;
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }

    const bool allZero = digits.find_first_not_of('0') == std::string::npos;
    std::string text = d.negative && !allZero ? "-" : "";
    const std::size_t integerDigits = digits.size() - static_cast<std::size_t>(decimals);
    text.append(digits, 0, integerDigits);
    if (decimals > 0) {
        text += '.';
        text.append(digits, integerDigits, std::string::npos);
    }
    return text;
}

std::string formatPlain(long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatShortest(double value) {
    if (!std::isfinite(value)) {
        return nonFinite(value);
    }
    DecimalDigits d = decimalDigits(value);
    const std::size_t last = d.digits.find_last_not_of('0');
    if (last == std::string::npos) {
        return "0";
    }
    d.digits.erase(last + 1);

    std::string text = d.negative ? "-" : "";
    const auto count = static_cast<int>(d.digits.size());
    if (d.exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        text += d.digits;
    } else if (d.exponent + 1 >= count) {
        text += d.digits;
        text.append(static_cast<std::size_t>(d.exponent + 1 - count), '0');
    } else {
        const auto integerDigits = static_cast<std::size_t>(d.exponent + 1);
        text.append(d.digits, 0, integerDigits);
        text += '.';
        text.append(d.digits, integerDigits, std::string::npos);
    }
    return text;
}

std::string fixedWidth6(std::string_view ascii) {
    std::string field(ascii.substr(0, 6));
    field.resize(6, ' ');
    return field;
}

} // namespace compass
