/*
 * Turns the command line into a LogOptions, or into the text and exit status the program ends
 * with. Qt's parser first splits the words, with one set of declarations serving the parsing, the
 * help text and the check for repeated options. Four readers then take the values in groups, each
 * filling its part of the options and returning a one-line problem or nothing. The first problem
 * ends the parsing, and the half-filled options are dropped with it. The line's name and the
 * default topic are derived from the finished options.
 */
#include "logger/log_options.h"

#include "link/line_settings.h"
#include "logger/exit_status.h"
#include "platform/utf8_path.h"

#include <QCommandLineParser>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace compass::logger {

namespace {

using Problem = std::optional<std::string>;

// Every option of the command line, in the order --help shows them.
struct Declared {
    QCommandLineOption help{{"h", "help"}, "Show this text and end."};
    QCommandLineOption version{"version", "Show the version and end."};
    QCommandLineOption port{"port", "The port number, as the consoles count them (1).", "N"};
    QCommandLineOption device{"device", "The serial device, instead of a port number.", "PATH"};
    QCommandLineOption protocol{"protocol", "25 (addressed) or 20 (older modules) (25).", "25|20"};
    QCommandLineOption baud{"baud",
                            "1200, 2400, 4800, 9600, 19200 or 38400 (9600), or auto: find the "
                            "module's rate before recording.",
                            "B"};
    QCommandLineOption address{"address",
                               "Bus address for the commands, protocol 25 (1); given, rows only "
                               "for frames of that address.",
                               "A"};
    QCommandLineOption rate{"rate", "Send the rate command 1 to 5 at start.", "R"};
    QCommandLineOption single{"single", "Send single output at start."};
    QCommandLineOption continuous{"continuous", "Send continuous output at start."};
    QCommandLineOption seconds{"seconds", "End after S seconds.", "S"};
    QCommandLineOption frames{"frames", "End after N accepted frames.", "N"};
    QCommandLineOption reconnect{"reconnect", "When the port goes away, wait for it to come back."};
    QCommandLineOption output{{"o", "output"}, "Write the rows to FILE (standard output).", "FILE"};
    QCommandLineOption format{"format", "csv or jsonl (csv).", "FORMAT"};
    QCommandLineOption errors{"errors", "Add a row for every rejected read."};
    QCommandLineOption keepImplausible{"keep-implausible",
                                       "Rows also for frames no module sends (heading 360 or "
                                       "more, tilt beyond 180 degrees)."};
    QCommandLineOption raw{"raw", "Keep every read as it came in FILE.", "FILE"};
    QCommandLineOption mqtt{"mqtt", "Publish each frame to the broker mqtt://host[:port].", "URL"};
    QCommandLineOption topic{"topic", "The topic (compass/<host>/<port>).", "T"};
    QCommandLineOption qos{"qos", "0 or 1 (0).", "Q"};
    QCommandLineOption mqttUser{"mqtt-user", "The broker's user name.", "USER"};
    QCommandLineOption mqttTls{"mqtt-tls",
                               kMqttTls ? "Connect with TLS, trusting CAFILE (port 8883)."
                                        : "Connect with TLS: not in this build, which has no TLS.",
                               "CAFILE"};
    QCommandLineOption mqttQueue{"mqtt-queue",
                                 "Messages waiting for the broker, at most (10000, up to "
                                 "10000000).",
                                 "N"};
    QCommandLineOption mqttQueueMb{"mqtt-queue-mb",
                                   "Megabytes of messages waiting for the broker, at most (16, "
                                   "up to 1024).",
                                   "M"};
    QCommandLineOption mqttKeepAlive{"mqtt-keepalive",
                                     "Seconds between signs of life to the broker; a broker "
                                     "that takes nothing for as long is left (30).",
                                     "S"};

    // Feeds both the parser and the check for options given twice. A new member must be added here
    // too, or the parser refuses it as unknown. The order is that of the help text.
    QList<QCommandLineOption> all() const {
        return {help,        version,      port,   device,     protocol,        baud,
                address,     rate,         single, continuous, seconds,         frames,
                reconnect,   output,       format, errors,     keepImplausible, raw,
                mqtt,        topic,        qos,    mqttUser,   mqttTls,         mqttQueue,
                mqttQueueMb, mqttKeepAlive};
    }
    // Points into this object, so the list must not outlive it. readBroker() refuses each of these
    // options when --mqtt is missing; a new broker option belongs here as well.
    QList<const QCommandLineOption*> brokerOnly() const {
        return {&topic, &qos, &mqttUser, &mqttTls, &mqttQueue, &mqttQueueMb, &mqttKeepAlive};
    }
};

// Takes the last name, which is the long one: {"o", "output"} gives --output. A new option must
// therefore list its short name first.
std::string longName(const QCommandLineOption& option) {
    return "--" + option.names().constLast().toStdString();
}

// A whole number within bounds into `target`, or what is wrong with it.
template <typename Target>
Problem whole(const QCommandLineParser& parser, const QCommandLineOption& option, long long lowest,
              long long highest, Target& target) {
    const QString text = parser.value(option);
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    // toLongLong() clears ok for an empty text, trailing letters and a number too large for it.
    // With --port 0 the message reads: --port takes a whole number from 1 to 32767, not "0".
    if (!ok || value < lowest || value > highest) {
        return longName(option) + " takes a whole number from " + std::to_string(lowest) + " to " +
               std::to_string(highest) + ", not \"" + text.toStdString() + "\"";
    }
    // Cast only after the bounds check, so the caller's bounds must fit the target's type. On a
    // problem the target keeps its earlier value.
    target = static_cast<Target>(value);
    return std::nullopt;
}

// Builds the --help text from our own introduction, Qt's list of options and the table of exit
// statuses, so a new option or status shows up without a change here.
std::string usageText(QCommandLineParser& parser) {
    std::string text = "usage: compass-log [options]\n"
                       "Records the frames of a compass module on a serial line without a "
                       "window:\none row per accepted frame, as CSV or JSON lines, and on request "
                       "the raw bytes\nand an MQTT broker.\n\n";
    const QString help = parser.helpText();
    // Qt's own text starts with its usage line; ours says it.
    const qsizetype options = help.indexOf("Options:");
    // Falls back to Qt's whole text when the heading is not found, for example because Qt
    // translated it: a second usage line is better than no options.
    text += (options >= 0 ? help.mid(options) : help).toStdString();
    if (!kMqttTls) {
        text += "\nThis build connects to a broker without TLS only (mqtt://host[:port]).\n";
    }
    text += "\nThe MQTT password comes from the environment variable COMPASS_MQTT_PASSWORD.\n"
            "\nExit status:\n";
    for (const ExitStatusMeaning& row : kExitStatuses) {
        text += "  " + std::to_string(row.status) + "  " + row.meaning + "\n";
    }
    return text;
}

// Reads what concerns the serial line. The protocol comes before the address, because whether an
// address is allowed depends on the protocol chosen.
Problem readLine(const QCommandLineParser& parser, const Declared& d, LogOptions& options) {
    if (parser.isSet(d.port) && parser.isSet(d.device)) {
        return "give --port or --device, not both";
    }
    if (parser.isSet(d.port)) {
        if (auto problem = whole(parser, d.port, 1, 32767, options.port)) {
            return problem;
        }
    }
    if (parser.isSet(d.device)) {
        options.device = parser.value(d.device).toStdString();
        if (options.device.empty()) {
            return "--device needs a path";
        }
    }
    if (parser.isSet(d.protocol)) {
        const QString text = parser.value(d.protocol);
        // A null protocol marks an unknown name. It does not reach the address check below, as the
        // function returns first.
        options.protocol = protocolNamed(text.toStdString());
        if (options.protocol == nullptr) {
            return "--protocol takes 25 or 20, not \"" + text.toStdString() + "\"";
        }
    }
    // With auto the numeric baud is left as it was and baudAuto alone asks for the search. Without
    // this branch the word would be refused as not being a number.
    if (parser.isSet(d.baud) && parser.value(d.baud) == "auto") {
        options.baudAuto = true;
    } else if (parser.isSet(d.baud)) {
        // The bounds only keep the number sane; the list decides. 57600 passes whole() but is not
        // in kBaudRates, so it is refused. The message of whole() is replaced by one that names
        // the rates.
        const auto problem = whole(parser, d.baud, 1, 4000000, options.baud);
        if (problem ||
            std::find(kBaudRates.begin(), kBaudRates.end(), options.baud) == kBaudRates.end()) {
            return "--baud takes 1200, 2400, 4800, 9600, 19200, 38400 or auto, not \"" +
                   parser.value(d.baud).toStdString() + "\"";
        }
    }
    if (parser.isSet(d.address)) {
        if (!options.protocol->hasAddress) {
            return "--address: the modules of protocol 20 have no bus address";
        }
        // Recorded apart from the value, since --address 1 and no --address both leave 1 as the
        // address, yet only the first limits the rows to that address.
        options.addressGiven = true;
        return whole(parser, d.address, 0, 255, options.address);
    }
    return std::nullopt;
}

// Reads the commands sent at the start and what ends the run. Rate, seconds and frames are
// assigned only when given, so their defaults stand for "not asked for".
Problem readRun(const QCommandLineParser& parser, const Declared& d, LogOptions& options) {
    if (parser.isSet(d.rate)) {
        int value = 0;
        if (auto problem = whole(parser, d.rate, 1, 5, value)) {
            return problem;
        }
        options.rate = value;
    }
    options.single = parser.isSet(d.single);
    options.continuous = parser.isSet(d.continuous);
    if (options.single && options.continuous) {
        return "give --single or --continuous, not both";
    }
    if (parser.isSet(d.seconds)) {
        bool ok = false;
        const double value = parser.value(d.seconds).toDouble(&ok);
        if (!ok || !std::isfinite(value) || value <= 0 || value > 1e7) {
            return "--seconds takes a number of seconds above 0, not \"" +
                   parser.value(d.seconds).toStdString() + "\"";
        }
        options.seconds = value;
    }
    if (parser.isSet(d.frames)) {
        std::uint64_t value = 0;
        if (auto problem = whole(parser, d.frames, 1, 1'000'000'000'000LL, value)) {
            return problem;
        }
        options.frames = value;
    }
    options.reconnect = parser.isSet(d.reconnect);
    return std::nullopt;
}

// Reads where the rows and the raw bytes go and which rows are written. No file is opened here, so
// a path that cannot be written is not noticed yet.
Problem readFiles(const QCommandLineParser& parser, const Declared& d, LogOptions& options) {
    if (parser.isSet(d.output)) {
        options.output = parser.value(d.output).toStdString();
        // Tested before "-" is turned into the empty string, which stands for standard output from
        // here on. The other way round, -o - would be refused as a missing file.
        if (options.output.empty()) {
            return "--output needs a file";
        }
        if (options.output == "-") {
            options.output.clear();
        }
    }
    if (parser.isSet(d.format)) {
        const QString text = parser.value(d.format);
        if (text != "csv" && text != "jsonl") {
            return "--format takes csv or jsonl, not \"" + text.toStdString() + "\"";
        }
        options.format = text == "csv" ? RowFormat::Csv : RowFormat::Jsonl;
    }
    options.errorRows = parser.isSet(d.errors);
    options.keepImplausible = parser.isSet(d.keepImplausible);
    if (parser.isSet(d.raw)) {
        options.raw = parser.value(d.raw).toStdString();
        // Unlike --output, "-" is refused here: standard output is where the rows may go, and raw
        // bytes mixed into them would spoil both.
        if (options.raw.empty() || options.raw == "-") {
            return "--raw needs a file";
        }
    }
    return std::nullopt;
}

// Reads the broker's options. The URL is stored as text and its form is not looked at here;
// parseMqttUrl() does that.
Problem readBroker(const QCommandLineParser& parser, const Declared& d, LogOptions& options) {
    if (!parser.isSet(d.mqtt)) {
        for (const QCommandLineOption* broker : d.brokerOnly()) {
            if (parser.isSet(*broker)) {
                return longName(*broker) + " belongs to --mqtt";
            }
        }
        return std::nullopt;
    }
    options.mqttUrl = parser.value(d.mqtt).toStdString();
    if (parser.isSet(d.topic)) {
        options.topic = parser.value(d.topic).toStdString();
        // + and # are wildcards, which MQTT allows in subscriptions but not in a topic published
        // to. A NUL is not allowed either, and would cut the topic short where it is passed on as
        // a C string.
        if (options.topic.empty() || options.topic.find_first_of("+#") != std::string::npos ||
            options.topic.find('\0') != std::string::npos) {
            return "--topic takes a topic to publish to, without + or #, not \"" + options.topic +
                   "\"";
        }
    }
    // The numeric options share one loop. The variant holds a pointer to either of the two field
    // types, so whole() casts to the right one; a field of another type needs a new alternative.
    const struct {
        const QCommandLineOption& option;
        long long lowest, highest;
        std::variant<int*, std::size_t*> target;
    } numbers[] = {
        {d.qos, 0, 1, &options.qos},
        {d.mqttQueue, 1, kLargestQueueMessages, &options.mqttQueue},
        {d.mqttQueueMb, 1, kLargestQueueMegabytes, &options.mqttQueueMegabytes},
        {d.mqttKeepAlive, 5, 3600, &options.mqttKeepAlive},
    };
    for (const auto& n : numbers) {
        if (parser.isSet(n.option)) {
            auto problem = std::visit(
                [&](auto* target) { return whole(parser, n.option, n.lowest, n.highest, *target); },
                n.target);
            if (problem) {
                return problem;
            }
        }
    }
    // Refused while the command line is read, so that a build without TLS does not go on as if the
    // connection were to be encrypted.
    if (parser.isSet(d.mqttTls) && !kMqttTls) {
        return "--mqtt-tls: this build of compass-log has no TLS; give a broker that takes "
               "connections without it";
    }
    // value() gives an empty string for an option that was not set and has no default, so empty
    // means "not given" for both fields.
    options.mqttUser = parser.value(d.mqttUser).toStdString();
    options.mqttCaFile = parser.value(d.mqttTls).toStdString();
    return std::nullopt;
}

// What is wrong with the words themselves, before any value is read.
Problem readWords(QCommandLineParser& parser, const Declared& declared,
                  const QStringList& arguments) {
    // parse() takes the first entry for the program's name, so one is put in front. It reports a
    // mistake through its result, where process() would print and end the program itself.
    if (!parser.parse(QStringList{"compass-log"} + arguments)) {
        return parser.errorText().toStdString();
    }
    if (!parser.positionalArguments().isEmpty()) {
        return "unexpected argument \"" + parser.positionalArguments().first().toStdString() + "\"";
    }
    // An option given twice is a slip that would otherwise pass unseen.
    for (const QCommandLineOption& option : declared.all()) {
        qsizetype given = 0;
        for (const QString& name : option.names()) {
            // optionNames() lists a name once for each time it was used. Adding up all names of an
            // option also catches mixed spellings: -o a.csv --output b.csv gives 1 + 1 = 2.
            given += parser.optionNames().count(name);
        }
        if (given > 1) {
            return longName(option) + " is given more than once";
        }
    }
    return std::nullopt;
}

} // namespace

// The port number, or the last part of the device's path: port 3 gives "3" and /dev/ttyUSB0 gives
// "ttyUSB0".
std::string LogOptions::lineName() const {
    if (device.empty()) {
        return std::to_string(port);
    }
    return platform::utf8Of(platform::pathFromUtf8(device).filename());
}

// Builds compass/<host>/<line>. A slash inside a name would add a topic level, and + or # would
// make the topic invalid for publishing, so each becomes an underscore: host "a/b" with port 1
// gives compass/a_b/1.
std::string defaultTopic(const std::string& host, const LogOptions& options) {
    const auto levelOf = [](std::string level) {
        std::replace_if(
            level.begin(), level.end(), [](char c) { return c == '/' || c == '+' || c == '#'; },
            '_');
        return level;
    };
    return "compass/" + levelOf(host.empty() ? "localhost" : host) + "/" +
           levelOf(options.lineName());
}

std::variant<LogOptions, CommandLineEnd> parseLogOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // Makes -single mean --single; by default Qt would read it as a cluster of the short options
    // s, i, n and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const Declared declared;
    parser.addOptions(declared.all());
    // One line, so that a station's log shows the reason and not the usage.
    const auto usage = [](const std::string& problem) {
        return CommandLineEnd{kUsageError,
                              "compass-log: " + problem + "; see compass-log --help\n"};
    };
    // Kept rather than returned at once. The parser still knows the options it recognised when
    // another one was wrong, so --help can be answered first.
    const Problem wordsProblem = readWords(parser, declared, arguments);
    // --help wins over a slip elsewhere on the line.
    if (parser.isSet(declared.help)) {
        return CommandLineEnd{kRecorded, usageText(parser)};
    }
    if (wordsProblem) {
        return usage(*wordsProblem);
    }
    // Comes after the check of the words, so --version next to an unknown option is a usage error,
    // while --help is not. The values of other options are not read.
    if (parser.isSet(declared.version)) {
        return CommandLineEnd{kRecorded, std::string("compass-log ") + kLoggerVersion + "\n"};
    }
    LogOptions options;
    // The readers share one signature so that they can run in turn. Each checks combinations
    // within its own group only; a rule across groups would have to go after this loop.
    for (const auto read : {readLine, readRun, readFiles, readBroker}) {
        if (const Problem problem = read(parser, declared, options)) {
            return usage(*problem);
        }
    }
    return options;
}

} // namespace compass::logger
