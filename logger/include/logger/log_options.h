#pragma once

#include "logger/frame_check.h"
#include "logger/row_format.h"
#include "protocol/protocol_table.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace compass::logger {

struct LogOptions {
    // The line: a port number as the consoles count them, or a device path.
    std::int16_t port = 1;
    std::string device; // empty: the port number
    const ProtocolDescription* protocol = protocolNamed("25");
    int baud = 9600;
    std::uint8_t address = 1;

    // Commands sent at start, in this order.
    std::optional<int> rate; // 1..5
    bool single = false;
    bool continuous = false;

    std::optional<double> seconds;
    std::optional<std::uint64_t> frames;

    std::string output; // empty: standard output
    RowFormat format = RowFormat::Csv;
    bool errorRows = false;
    std::string raw; // empty: none

    std::string mqttUrl; // empty: no publishing
    std::string topic;   // empty: compass/<host>/<port>
    int qos = 0;
    std::string mqttUser;
    std::string mqttCaFile;
    std::size_t mqttQueue = 10000; // messages held for the broker at most

    // What the rows and the topic call the line: "3" or the device's file name.
    std::string lineName() const;
};

// The end of the command line itself: --help, --version or a usage error,
// with what to print and the exit status (0 or 2).
struct CommandLineEnd {
    int status = 0;
    std::string text;
};

std::variant<LogOptions, CommandLineEnd> parseLogOptions(const QStringList& arguments);

// The topic when none is given: compass/<host>/<line>.
std::string defaultTopic(const std::string& host, const LogOptions& options);

inline constexpr const char* kLoggerVersion = "1.0";

} // namespace compass::logger
