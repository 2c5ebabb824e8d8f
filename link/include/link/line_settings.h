#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace compass {

// A line setting such as "9600,N,8,1": baud rate, parity, data bits, stop bits.
struct LineSettings {
    enum class StopBits { One, OneAndHalf, Two };

    int baud = 9600;
    char parity = 'N'; // N, E, O, M or S
    int dataBits = 8;  // 5 to 8
    StopBits stopBits = StopBits::One;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// The rates the baud list of the port row offers.
inline constexpr std::string_view kBaudRates[] = {"1200", "2400", "4800", "9600", "19200", "38400"};

// Empty when the text is not a setting of that form.
std::optional<LineSettings> parseLineSettings(std::string_view text);
std::string formatLineSettings(const LineSettings& settings);

} // namespace compass
