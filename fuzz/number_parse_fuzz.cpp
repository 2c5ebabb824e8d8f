// parseNumber on any text, the two narrowings of what it reads, and the number
// texts of the result.
#include "console_common/number_parse.h"
#include "console_common/number_text.h"
#include "fuzz_input.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Compares parseNumber with a second reading of the same text, which referenceDecimal reduces to a
// form strtod understands. The parsed value, not the reference, then goes on to the narrowing
// checks, the fixed-decimal checks and the shortest text. The tolerances are mostly relative,
// because the size of the value depends on the input.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The leading decimal number of a text without its blanks, tabs and line
// feeds, read by the C library; empty for a text that starts with &.
std::optional<double> referenceDecimal(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') {
            kept += c;
        }
    }
    // Tested after the blanks are gone, so " &" counts too; the caller then has no reference and
    // only rules out NaN.
    if (kept.starts_with('&')) {
        return std::nullopt;
    }
    std::size_t at = 0;
    if (at < kept.size() && (kept[at] == '+' || kept[at] == '-')) {
        ++at;
    }
    std::string number = kept.substr(0, at);
    bool digits = false;
    // A second point ends the number: "-1 2.5.7" has become "-12.5.7" and leaves "-12.5".
    for (bool point = false; at < kept.size(); ++at) {
        if (isDigit(kept[at])) {
            digits = true;
        } else if (kept[at] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number += kept[at];
    }
    // A lone sign or point reads as zero, and an exponent after it is not looked at.
    if (!digits) {
        return 0.0;
    }
    // strtod does not know d or D as an exponent mark, so each of the four letters is rewritten as
    // e.
    if (at < kept.size() && std::string_view("eEdD").find(kept[at]) != std::string_view::npos) {
        std::size_t e = at + 1;
        if (e < kept.size() && (kept[e] == '+' || kept[e] == '-')) {
            ++e;
        }
        // An exponent mark without a digit after it is dropped: "5e+" reads as 5.
        if (e < kept.size() && isDigit(kept[e])) {
            std::size_t end = e;
            while (end < kept.size() && isDigit(kept[end])) {
                ++end;
            }
            number += 'e';
            // Starts right after the mark, so the exponent's sign comes along: "2D-3x" gives
            // "2e-3".
            number += kept.substr(at + 1, end - at - 1);
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

// Rounded to the nearest integer, ties to even: the default rounding mode.
std::optional<double> nearestEven(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return std::nearbyint(value);
}

void checkNarrowing(double value) {
    const auto rounded = nearestEven(value);
    const auto asByte = compass::narrowToByte(value);
    const auto asInt16 = compass::narrowToInt16(value);
    const bool byteFits = rounded && *rounded >= 0 && *rounded <= 255;
    const bool int16Fits = rounded && *rounded >= -32768 && *rounded <= 32767;
    FUZZ_CHECK(asByte.has_value() == byteFits);
    FUZZ_CHECK(asInt16.has_value() == int16Fits);
    if (asByte) {
        FUZZ_CHECK(*asByte == *rounded);
        // A whole number narrows to itself.
        FUZZ_CHECK(compass::narrowToByte(static_cast<double>(*asByte)) == asByte);
    }
    if (asInt16) {
        FUZZ_CHECK(*asInt16 == *rounded);
        FUZZ_CHECK(compass::narrowToInt16(static_cast<double>(*asInt16)) == asInt16);
        // A 16-bit result must also survive the way to text and back through parseNumber
        // unchanged.
        const std::string plain = compass::formatPlain(*asInt16);
        FUZZ_CHECK(plain == std::to_string(*asInt16));
        FUZZ_CHECK(compass::parseNumber(plain) == *asInt16);
    }
}

void checkFixed(double value, int decimals) {
    const std::string text = compass::formatFixed(value, decimals);
    if (!std::isfinite(value)) {
        return; // no display gets one; it need only not crash
    }
    const auto point = text.find('.');
    FUZZ_CHECK(point != std::string::npos);
    const std::size_t first = text.starts_with('-') ? 1 : 0;
    // At least one digit must stand before the point: "0.5" passes, ".5" does not.
    FUZZ_CHECK(point > first);
    FUZZ_CHECK(text.size() - point - 1 == static_cast<std::size_t>(decimals));
    bool nonZero = false;
    for (std::size_t i = first; i < text.size(); ++i) {
        FUZZ_CHECK(i == point || isDigit(text[i]));
        nonZero = nonZero || (text[i] >= '1' && text[i] <= '9');
    }
    // No minus sign on a value that rounds to zero.
    FUZZ_CHECK(first == 0 || nonZero);
    FUZZ_CHECK(first == 0 || value < 0);
    const double back = std::strtod(text.c_str(), nullptr);
    // Half a unit of the last decimal, 0.0005 for three decimals, with slack for rounding. The
    // last term takes over for large values: at 1e15 it allows 10.
    FUZZ_CHECK(std::fabs(back - value) <=
               0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(value) * 1e-14);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double value = compass::parseNumber(text);

    if (const auto reference = referenceDecimal(text)) {
        const double magnitude = std::fabs(*reference);
        // Zero also covers a reference that underflowed, such as 1e-400. Magnitudes near the
        // limits of double, and an overflow to infinity, match neither branch and are not
        // compared.
        if (magnitude == 0) {
            FUZZ_CHECK(value == 0);
        } else if (magnitude > 1e-300 && magnitude < 1e300) {
            FUZZ_CHECK(std::fabs(value - *reference) <= magnitude * 1e-13);
        }
    } else {
        FUZZ_CHECK(!std::isnan(value));
    }

    checkNarrowing(value);
    for (int decimals : {1, 3, 4}) {
        checkFixed(value, decimals);
    }
    const std::string shortest = compass::formatShortest(value);
    // NaN and infinity fail this range test, so only the width checks below apply to their text.
    if (std::fabs(value) >= 1e-4 && std::fabs(value) < 1e12) {
        FUZZ_CHECK(std::fabs(std::strtod(shortest.c_str(), nullptr) - value) <=
                   std::fabs(value) * 1e-14);
    }
    const std::string field = compass::fixedWidth6(shortest);
    FUZZ_CHECK(field.size() == 6);
    // The field must start with the text itself, cut at six characters: "1234.5678" gives
    // "1234.5", while "12" must fill the first two places and leaves the other four unchecked.
    FUZZ_CHECK(field.substr(0, std::min<std::size_t>(6, shortest.size())) == shortest.substr(0, 6));
    return 0;
}
