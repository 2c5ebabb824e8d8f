#include "logger/log_options.h"

#include "link/line_settings.h"

#include <QCommandLineParser>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace compass::logger {

namespace {

struct Usage {
    std::string problem;
};

std::optional<long long> wholeNumber(const QString& text) {
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::string usageText(QCommandLineParser& parser) {
    std::string text = "usage: compass-log [options]\n"
                       "Records the frames of a compass module on a serial line without a "
                       "window:\none row per accepted frame, as CSV or JSON lines, and on request "
                       "the raw bytes\nand an MQTT broker.\n\n";
    const QString help = parser.helpText();
    // Qt's own text starts with its usage line; ours says it.
    const qsizetype options = help.indexOf("Options:");
    text += (options >= 0 ? help.mid(options) : help).toStdString();
    text += "\nThe MQTT password comes from the environment variable COMPASS_MQTT_PASSWORD.\n"
            "Exit status: 0 on a clean end, 1 on a port or file failure, 2 on a usage error.\n";
    return text;
}

} // namespace

std::string LogOptions::lineName() const {
    if (device.empty()) {
        return std::to_string(port);
    }
    return std::filesystem::path(device).filename().string();
}

std::string defaultTopic(const std::string& host, const LogOptions& options) {
    std::string level = host.empty() ? "localhost" : host;
    std::replace_if(
        level.begin(), level.end(), [](char c) { return c == '/' || c == '+' || c == '#'; }, '_');
    std::string line = options.lineName();
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '/' || c == '+' || c == '#'; }, '_');
    return "compass/" + level + "/" + line;
}

std::variant<LogOptions, CommandLineEnd> parseLogOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "Show this text and end.");
    const QCommandLineOption version("version", "Show the version and end.");
    const QCommandLineOption port("port", "The port number, as the consoles count them (1).", "N");
    const QCommandLineOption device("device", "The serial device, instead of a port number.",
                                    "PATH");
    const QCommandLineOption protocol("protocol", "25 (addressed) or 20 (older modules) (25).",
                                      "25|20");
    const QCommandLineOption baud("baud", "1200, 2400, 4800, 9600, 19200 or 38400 (9600).", "B");
    const QCommandLineOption address("address", "Bus address for the commands, protocol 25 (1).",
                                     "A");
    const QCommandLineOption rate("rate", "Send the rate command 1 to 5 at start.", "R");
    const QCommandLineOption single("single", "Send single output at start.");
    const QCommandLineOption continuous("continuous", "Send continuous output at start.");
    const QCommandLineOption seconds("seconds", "End after S seconds.", "S");
    const QCommandLineOption frames("frames", "End after N accepted frames.", "N");
    const QCommandLineOption output("output", "Write the rows to FILE (standard output).", "FILE");
    const QCommandLineOption format("format", "csv or jsonl (csv).", "FORMAT");
    const QCommandLineOption errors("errors", "Add a row for every rejected read.");
    const QCommandLineOption raw("raw", "Keep every read as it came in FILE.", "FILE");
    const QCommandLineOption mqtt("mqtt", "Publish each frame to the broker mqtt://host[:port].",
                                  "URL");
    const QCommandLineOption topic("topic", "The topic (compass/<host>/<port>).", "T");
    const QCommandLineOption qos("qos", "0 or 1 (0).", "Q");
    const QCommandLineOption mqttUser("mqtt-user", "The broker's user name.", "USER");
    const QCommandLineOption mqttTls("mqtt-tls", "Connect with TLS, trusting CAFILE (port 8883).",
                                     "CAFILE");
    const QCommandLineOption mqttQueue(
        "mqtt-queue", "Messages held for a broker that is away, at most (10000).", "N");
    parser.addOptions({help,   version,    port,    device,   protocol, baud,     address, rate,
                       single, continuous, seconds, frames,   output,   format,   errors,  raw,
                       mqtt,   topic,      qos,     mqttUser, mqttTls,  mqttQueue});

    const auto usage = [&parser](const std::string& problem) {
        return CommandLineEnd{2, "compass-log: " + problem + "\n" + usageText(parser)};
    };
    if (!parser.parse(QStringList{"compass-log"} + arguments)) {
        return usage(parser.errorText().toStdString());
    }
    if (parser.isSet(help)) {
        return CommandLineEnd{0, usageText(parser)};
    }
    if (parser.isSet(version)) {
        return CommandLineEnd{0, std::string("compass-log ") + kLoggerVersion + "\n"};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usage("unexpected argument \"" + parser.positionalArguments().first().toStdString() +
                     "\"");
    }
    // An option given twice is a slip that would otherwise pass unseen.
    for (const QString& name : parser.optionNames()) {
        if (parser.optionNames().count(name) > 1) {
            return usage("--" + name.toStdString() + " is given more than once");
        }
    }

    LogOptions options;
    std::optional<CommandLineEnd> problem;
    // Reads a whole number within bounds into `target`; false, with the
    // problem noted, when the value is none.
    const auto whole = [&](const QCommandLineOption& option, long long lowest, long long highest,
                           auto& target) {
        const QString text = parser.value(option);
        const auto value = wholeNumber(text);
        if (!value || *value < lowest || *value > highest) {
            problem = usage("--" + option.names().constLast().toStdString() +
                            " takes a whole number from " + std::to_string(lowest) + " to " +
                            std::to_string(highest) + ", not \"" + text.toStdString() + "\"");
            return false;
        }
        target = static_cast<std::remove_reference_t<decltype(target)>>(*value);
        return true;
    };

    if (parser.isSet(port) && parser.isSet(device)) {
        return usage("give --port or --device, not both");
    }
    if (parser.isSet(port)) {
        if (!whole(port, 1, 32767, options.port)) {
            return *problem;
        }
    }
    if (parser.isSet(device)) {
        options.device = parser.value(device).toStdString();
        if (options.device.empty()) {
            return usage("--device needs a path");
        }
    }
    if (parser.isSet(protocol)) {
        const QString text = parser.value(protocol);
        options.protocol = protocolNamed(text.toStdString());
        if (options.protocol == nullptr) {
            return usage("--protocol takes 25 or 20, not \"" + text.toStdString() + "\"");
        }
    }
    if (parser.isSet(baud)) {
        if (!whole(baud, 1, 4000000, options.baud)) {
            return *problem;
        }
        if (std::find(kBaudRates.begin(), kBaudRates.end(), options.baud) == kBaudRates.end()) {
            return usage("--baud takes 1200, 2400, 4800, 9600, 19200 or 38400, not \"" +
                         parser.value(baud).toStdString() + "\"");
        }
    }
    if (parser.isSet(address)) {
        if (!options.protocol->hasAddress) {
            return usage("--address: the modules of protocol 20 have no bus address");
        }
        if (!whole(address, 0, 255, options.address)) {
            return *problem;
        }
    }
    if (parser.isSet(rate)) {
        int value = 0;
        if (!whole(rate, 1, 5, value)) {
            return *problem;
        }
        options.rate = value;
    }
    options.single = parser.isSet(single);
    options.continuous = parser.isSet(continuous);
    if (options.single && options.continuous) {
        return usage("give --single or --continuous, not both");
    }
    if (parser.isSet(seconds)) {
        bool ok = false;
        const double value = parser.value(seconds).toDouble(&ok);
        if (!ok || !std::isfinite(value) || value <= 0 || value > 1e7) {
            return usage("--seconds takes a number of seconds above 0, not \"" +
                         parser.value(seconds).toStdString() + "\"");
        }
        options.seconds = value;
    }
    if (parser.isSet(frames)) {
        std::uint64_t value = 0;
        if (!whole(frames, 1, 1'000'000'000'000LL, value)) {
            return *problem;
        }
        options.frames = value;
    }
    if (parser.isSet(output)) {
        options.output = parser.value(output).toStdString();
        if (options.output.empty()) {
            return usage("--output needs a file");
        }
        if (options.output == "-") {
            options.output.clear();
        }
    }
    if (parser.isSet(format)) {
        const QString text = parser.value(format);
        if (text != "csv" && text != "jsonl") {
            return usage("--format takes csv or jsonl, not \"" + text.toStdString() + "\"");
        }
        options.format = text == "csv" ? RowFormat::Csv : RowFormat::Jsonl;
    }
    options.errorRows = parser.isSet(errors);
    if (parser.isSet(raw)) {
        options.raw = parser.value(raw).toStdString();
        if (options.raw.empty() || options.raw == "-") {
            return usage("--raw needs a file");
        }
        if (!options.output.empty() &&
            std::filesystem::path(options.raw).lexically_normal() ==
                std::filesystem::path(options.output).lexically_normal()) {
            return usage("--raw and --output name the same file");
        }
    }
    if (parser.isSet(mqtt)) {
        options.mqttUrl = parser.value(mqtt).toStdString();
    } else {
        for (const QCommandLineOption* broker : {&topic, &qos, &mqttUser, &mqttTls, &mqttQueue}) {
            if (parser.isSet(*broker)) {
                return usage("--" + broker->names().constFirst().toStdString() +
                             " belongs to --mqtt");
            }
        }
    }
    if (parser.isSet(topic)) {
        options.topic = parser.value(topic).toStdString();
        if (options.topic.empty() || options.topic.find_first_of("+#") != std::string::npos ||
            options.topic.find('\0') != std::string::npos) {
            return usage("--topic takes a topic to publish to, without + or #, not \"" +
                         options.topic + "\"");
        }
    }
    if (parser.isSet(qos)) {
        if (!whole(qos, 0, 1, options.qos)) {
            return *problem;
        }
    }
    if (parser.isSet(mqttQueue)) {
        if (!whole(mqttQueue, 1, 10'000'000, options.mqttQueue)) {
            return *problem;
        }
    }
    options.mqttUser = parser.value(mqttUser).toStdString();
    options.mqttCaFile = parser.value(mqttTls).toStdString();
    return options;
}

} // namespace compass::logger
