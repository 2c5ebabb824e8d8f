/*
 * Converts line settings between text such as "9600,N,8,1" and LineSettings, and derives from a
 * baud rate the shortest pause that separates two reads. Parsing is strict: one bad field rejects
 * the whole text, so a caller never gets half-filled settings. Formatting writes the same four
 * fields in the same order.
 */
#include "link/line_settings.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace compass {

namespace {

std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // Without a further comma the count is npos - start, still more than what is left, so
        // substr takes the rest. Empty fields are kept: "9600,,8,1" gives four, and an empty text
        // gives one.
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

std::optional<int> wholeNumber(std::string_view field) {
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars stops at the first character that does not fit, so the end check is what rejects
    // "8x". A minus sign does pass, which is why callers check the range.
    if (error != std::errc() || end != field.data() + field.size() || field.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<LineSettings> parseLineSettings(std::string_view text) {
    const std::vector<std::string_view> fields = splitFields(text);
    if (fields.size() != 4) {
        return std::nullopt;
    }
    LineSettings settings;
    const auto baud = wholeNumber(fields[0]);
    if (!baud || *baud <= 0) {
        return std::nullopt;
    }
    settings.baud = *baud;

    // Guards the [0] below; the letter must also be upper case to be found.
    if (fields[1].size() != 1) {
        return std::nullopt;
    }
    const char parity = fields[1][0];
    if (std::string_view("NEOMS").find(parity) == std::string_view::npos) {
        return std::nullopt;
    }
    settings.parity = parity;

    const auto dataBits = wholeNumber(fields[2]);
    if (!dataBits || *dataBits < 5 || *dataBits > 8) {
        return std::nullopt;
    }
    settings.dataBits = *dataBits;

    if (fields[3] == "1") {
        settings.stopBits = LineSettings::StopBits::One;
    } else if (fields[3] == "1.5") {
        settings.stopBits = LineSettings::StopBits::OneAndHalf;
    } else if (fields[3] == "2") {
        settings.stopBits = LineSettings::StopBits::Two;
    } else {
        return std::nullopt;
    }
    return settings;
}

std::string formatLineSettings(const LineSettings& settings) {
    std::string text = std::to_string(settings.baud);
    text += ',';
    text += settings.parity;
    text += ',';
    text += std::to_string(settings.dataBits);
    switch (settings.stopBits) {
    case LineSettings::StopBits::One:
        text += ",1";
        break;
    case LineSettings::StopBits::OneAndHalf:
        text += ",1.5";
        break;
    case LineSettings::StopBits::Two:
        text += ",2";
        break;
    }
    return text;
}

std::chrono::nanoseconds quietInterval(int baud) {
    using namespace std::chrono_literals;
    constexpr std::chrono::nanoseconds kShortest = 2ms;
    // Also keeps the division below from a zero divisor.
    if (baud <= 0) {
        return kShortest;
    }
    // Rounded up, so that the wait is never a little short of two byte times.
    const long long twoBytesNs = (2 * 10 * 1'000'000'000LL + baud - 1) / baud;
    // At 9600 baud two bytes take 2,083,334 ns, just above the floor; at 19200 they take 1,041,667
    // ns, so the 2 ms hold.
    return std::max(kShortest, std::chrono::nanoseconds(twoBytesNs));
}

} // namespace compass
