#pragma once

#include "logger/frame_check.h"
#include "logger/row_format.h"
#include "protocols/protocol_table.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace compass::logger {

inline constexpr std::size_t kDefaultQueueMessages = 10000;
inline constexpr std::size_t kLargestQueueMessages = 10'000'000;
inline constexpr std::size_t kDefaultQueueMegabytes = 16;
inline constexpr std::size_t kLargestQueueMegabytes = 1024;

struct LogOptions {
    // The line: a port number as the consoles count them, or a device path.
    std::int16_t port = 1;
    std::string device; // empty: the port number
    const ProtocolDescription* protocol = protocolNamed("25");
    int baud = 9600;
    // --baud auto: the module's rate is found before the recording, by
    // listening at each rate; `baud` is then the rate found.
    bool baudAuto = false;
    std::uint8_t address = 1;
    // Given on the command line: rows only for frames of that address.
    bool addressGiven = false;

    // Commands sent at start, in this order.
    std::optional<int> rate; // 1..5
    bool single = false;
    bool continuous = false;

    std::optional<double> seconds;
    std::optional<std::uint64_t> frames;
    // Wait for the port to come back when it goes away, instead of ending.
    bool reconnect = false;

    std::string output; // empty: standard output
    RowFormat format = RowFormat::Csv;
    bool errorRows = false;
    // Rows also for frames no module sends (a heading of 360 degrees or more,
    // a tilt beyond 180), which are otherwise only counted.
    bool keepImplausible = false;
    std::string raw; // empty: none

    std::string mqttUrl; // empty: no publishing
    std::string topic;   // empty: compass/<host>/<port>
    int qos = 0;
    std::string mqttUser;
    std::string mqttCaFile;
    // What waits for the broker, at most: messages, and megabytes of them.
    std::size_t mqttQueue = kDefaultQueueMessages;
    std::size_t mqttQueueMegabytes = kDefaultQueueMegabytes;
    int mqttKeepAlive = 30; // seconds; also how long a socket that takes nothing may stall

    // What the rows and the topic call the line: "3" or the device's file name.
    std::string lineName() const;
};

// The end of the command line itself: --help, --version or a usage error
// (one line), with what to print and the exit status (0 or 2).
struct CommandLineEnd {
    int status = 0;
    std::string text;
};

std::variant<LogOptions, CommandLineEnd> parseLogOptions(const QStringList& arguments);

// The topic when none is given: compass/<host>/<line>.
std::string defaultTopic(const std::string& host, const LogOptions& options);

inline constexpr const char* kLoggerVersion = "1.0";

// Whether the MQTT client of this build speaks TLS (the Windows build's has
// no TLS library).
inline constexpr bool kMqttTls = COMPASS_MQTT_TLS != 0;

} // namespace compass::logger
