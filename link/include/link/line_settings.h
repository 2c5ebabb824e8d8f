#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

// A line setting such as "9600,N,8,1": baud rate, parity, data bits, stop bits.
// Parsed once where a text comes in; everything after carries the value.
struct LineSettings {
    enum class StopBits { One, OneAndHalf, Two };

    int baud = 9600;
    char parity = 'N'; // N, E, O, M or S
    int dataBits = 8;  // 5 to 8
    StopBits stopBits = StopBits::One;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// The rates of the baud list, each always with no parity, 8 data bits
// and 1 stop bit.
inline constexpr std::array<int, 6> kBaudRates = {1200, 2400, 4800, 9600, 19200, 38400};

// Empty when the text is not a setting of that form.
std::optional<LineSettings> parseLineSettings(std::string_view text);
std::string formatLineSettings(const LineSettings& settings);

// How long the line must stay quiet before a read counts as ended: two byte
// times at `baud` (10 bits a byte), but never less than 2 ms. A slower line
// needs the longer wait, or a read would end between two bytes of one frame.
std::chrono::nanoseconds quietInterval(int baud);

} // namespace compass
