/*
 * Pins down the command line of compass-log and the form of its MQTT URLs. parseLogOptions()
 * returns either the LogOptions of a run or a CommandLineEnd with the text and status to leave
 * with, so the tests first check which of the two they hold and then read it. parseMqttUrl()
 * answers in the same way with a broker or a reason. Expectations about TLS follow kMqttTls, so
 * the tests fit builds with and without it.
 */
#include "logger/log_options.h"
#include "logger/mqtt_publisher.h"
#include "protocol25/description.h"

#include <gtest/gtest.h>

namespace compass::logger {
namespace {

// Holds only the options, with no program name in front, which is how parseLogOptions() is called
// here.
QStringList args(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* word : words) {
        list << word;
    }
    return list;
}

TEST(LogOptions, Defaults) {
    // An empty command line is valid: a run needs no option at all.
    const auto parsed = parseLogOptions({});
    ASSERT_TRUE(std::holds_alternative<LogOptions>(parsed));
    const auto& o = std::get<LogOptions>(parsed);
    EXPECT_EQ(o.port, 1);
    EXPECT_EQ(o.protocol, &addressedProtocol());
    EXPECT_EQ(o.baud, 9600);
    EXPECT_EQ(o.address, 1);
    EXPECT_EQ(o.format, RowFormat::Csv);
    // One chain for all the switches and limits that start unset; if it fails, it does not tell
    // which of them was set.
    EXPECT_FALSE(o.rate || o.single || o.continuous || o.seconds || o.frames || o.errorRows);
    EXPECT_TRUE(o.output.empty() && o.raw.empty() && o.mqttUrl.empty());
    EXPECT_EQ(o.mqttQueue, 10000u);
    EXPECT_EQ(o.mqttQueueMegabytes, 16u);
    EXPECT_EQ(o.mqttKeepAlive, 30);
    EXPECT_FALSE(o.reconnect);
    // With no device given, the last part of the topic is the port number.
    EXPECT_EQ(defaultTopic("bench7", o), "compass/bench7/1");
}

// auto leaves the rate to come back to as it was; --address alone filters.
TEST(LogOptions, BaudAutoAndAnAddressGiven) {
    const auto parsed = parseLogOptions(args({"--baud", "auto", "--address", "1"}));
    ASSERT_TRUE(std::holds_alternative<LogOptions>(parsed));
    const auto& o = std::get<LogOptions>(parsed);
    EXPECT_TRUE(o.baudAuto);
    EXPECT_EQ(o.baud, 9600);
    EXPECT_TRUE(o.addressGiven);
    // Address 1 is also the default, so the value cannot tell whether the user gave it;
    // addressGiven can.
    EXPECT_FALSE(std::get<LogOptions>(parseLogOptions({})).addressGiven);
}

TEST(LogOptions, ShortOutputOption) {
    // Stored in the same field as the long form --output, which the full test below uses.
    const auto parsed = parseLogOptions(args({"-o", "rows.csv"}));
    ASSERT_TRUE(std::holds_alternative<LogOptions>(parsed));
    EXPECT_EQ(std::get<LogOptions>(parsed).output, "rows.csv");
}

TEST(LogOptions, HelpShowsTheExitStatuses) {
    const auto parsed = parseLogOptions(args({"--help"}));
    // The text is referenced, not copied, so parsed has to outlive the loop. Should the parser
    // return options instead, std::get throws and the test fails.
    const std::string& text = std::get<CommandLineEnd>(parsed).text;
    // Only the start of each line is compared, so the rest of the wording may change while number
    // and meaning stay together.
    for (const char* line : {"  0  the run recorded", "  1  a port, file or broker failure",
                             "  2  a usage error", "  3  not one frame", "  4  frames were"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST(LogOptions, EveryOptionTakesItsValue) {
    // The numbers differ from the defaults, for example 38400 against 9600 baud and a queue of 250
    // against 10000, so an option that is read but not stored shows up. The list also proves that
    // --rate and --continuous go together, while --single with --continuous is refused further
    // down.
    QStringList words = args({"--device",
                              "/dev/ttyUSB3",
                              "--protocol",
                              "25",
                              "--baud",
                              "38400",
                              "--address",
                              "200",
                              "--rate",
                              "5",
                              "--continuous",
                              "--seconds",
                              "2.5",
                              "--frames",
                              "100",
                              "--output",
                              "a.csv",
                              "--format",
                              "jsonl",
                              "--errors",
                              "--keep-implausible",
                              "--raw",
                              "a.raw",
                              "--mqtt",
                              "mqtt://broker",
                              "--topic",
                              "bench/1",
                              "--qos",
                              "1",
                              "--mqtt-user",
                              "tech",
                              "--mqtt-queue",
                              "250",
                              "--mqtt-queue-mb",
                              "64",
                              "--mqtt-keepalive",
                              "10",
                              "--reconnect"});
    // A build without TLS refuses the option (TlsOnlyWhereTheBuildHasIt).
    if (kMqttTls) {
        words << "--mqtt-tls"
              << "ca.pem";
    }
    const auto parsed = parseLogOptions(words);
    // The message is evaluated only when the assertion fails, and then parsed does hold a
    // CommandLineEnd; on success std::get is not reached and cannot throw.
    ASSERT_TRUE(std::holds_alternative<LogOptions>(parsed))
        << std::get<CommandLineEnd>(parsed).text;
    const auto& o = std::get<LogOptions>(parsed);
    EXPECT_EQ(o.device, "/dev/ttyUSB3");
    // The line name is the device path without its folder.
    EXPECT_EQ(o.lineName(), "ttyUSB3");
    EXPECT_EQ(o.baud, 38400);
    EXPECT_EQ(o.address, 200);
    EXPECT_EQ(o.rate, 5);
    EXPECT_TRUE(o.continuous);
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.frames, 100u);
    EXPECT_EQ(o.output, "a.csv");
    EXPECT_EQ(o.format, RowFormat::Jsonl);
    EXPECT_TRUE(o.errorRows);
    EXPECT_TRUE(o.keepImplausible);
    EXPECT_TRUE(o.addressGiven);
    EXPECT_FALSE(o.baudAuto);
    EXPECT_EQ(o.raw, "a.raw");
    EXPECT_EQ(o.mqttUrl, "mqtt://broker");
    EXPECT_EQ(o.topic, "bench/1");
    EXPECT_EQ(o.qos, 1);
    EXPECT_EQ(o.mqttUser, "tech");
    // Without TLS the option was not passed above, so the field has to stay empty.
    EXPECT_EQ(o.mqttCaFile, kMqttTls ? "ca.pem" : "");
    EXPECT_EQ(o.mqttQueue, 250u);
    EXPECT_EQ(o.mqttQueueMegabytes, 64u);
    EXPECT_EQ(o.mqttKeepAlive, 10);
    EXPECT_TRUE(o.reconnect);
    // The default topic ignores the --topic given above, and with a device its last part is the
    // line name instead of the port number.
    EXPECT_EQ(defaultTopic("bench7", o), "compass/bench7/ttyUSB3");
}

// A build whose MQTT client has no TLS (Windows) says so in its help and
// refuses the option as a usage error, instead of failing at the broker.
TEST(LogOptions, TlsOnlyWhereTheBuildHasIt) {
    // The same words are parsed in both kinds of build; only the expected outcome differs.
    const auto parsed = parseLogOptions(args({"--mqtt", "mqtt://broker", "--mqtt-tls", "ca.pem"}));
    const std::string help = std::get<CommandLineEnd>(parseLogOptions(args({"--help"}))).text;
    const std::string helpLine = "This build connects to a broker without TLS only";
    // With TLS the file name is stored and the help must not carry the restriction. The return
    // keeps the checks for the other build from running.
    if (kMqttTls) {
        ASSERT_TRUE(std::holds_alternative<LogOptions>(parsed));
        EXPECT_EQ(std::get<LogOptions>(parsed).mqttCaFile, "ca.pem");
        EXPECT_EQ(help.find(helpLine), std::string::npos);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<CommandLineEnd>(parsed));
    EXPECT_EQ(std::get<CommandLineEnd>(parsed).status, 2);
    // The full text is compared, which fixes the pattern of a usage error: program, option,
    // reason, pointer to the help.
    EXPECT_EQ(std::get<CommandLineEnd>(parsed).text,
              "compass-log: --mqtt-tls: this build of compass-log has no TLS; give a broker that "
              "takes connections without it; see compass-log --help\n");
    EXPECT_NE(help.find(helpLine), std::string::npos);
    EXPECT_NE(help.find("not in this build"), std::string::npos);
}

TEST(LogOptions, HelpAndVersionEndWithZero) {
    // Asking for help or the version is no error, though it ends the program through the same
    // CommandLineEnd as a usage error does.
    for (const char* word : {"--help", "-h", "--version"}) {
        const auto parsed = parseLogOptions(args({word}));
        ASSERT_TRUE(std::holds_alternative<CommandLineEnd>(parsed)) << word;
        EXPECT_EQ(std::get<CommandLineEnd>(parsed).status, 0);
        EXPECT_NE(std::get<CommandLineEnd>(parsed).text.find("compass-log"), std::string::npos);
    }
}

TEST(LogOptions, UsageErrorsEndWithTwoAndSayWhy) {
    // Each case pairs a command line with a fragment its message must contain. Some show finer
    // rules: "Auto" is refused because case counts, "1,5" because the decimal sign is a point, and
    // -o with --output because both are one option given twice. The MQTT limits are tried together
    // with --mqtt, since without it these options are refused for belonging to --mqtt.
    const struct {
        // The arrays behind these lists live as long as cases, because the braces initialize the
        // members directly. A list assigned later from a temporary would dangle.
        std::initializer_list<const char*> words;
        const char* says;
    } cases[] = {
        {{"--bogus"}, "bogus"},
        {{"stray"}, "stray"},
        {{"--port"}, "port"},
        {{"--port", "0"}, "--port"},
        {{"--port", "x"}, "--port"},
        {{"--port", "1", "--device", "/dev/ttyS0"}, "not both"},
        {{"--protocol", "21"}, "--protocol"},
        {{"--baud", "9601"}, "--baud"},
        {{"--baud", "Auto"}, "or auto"},
        {{"--protocol", "20", "--address", "3"}, "no bus address"},
        {{"--address", "256"}, "--address"},
        {{"--rate", "6"}, "--rate"},
        {{"--single", "--continuous"}, "not both"},
        {{"--seconds", "0"}, "--seconds"},
        {{"--seconds", "1,5"}, "--seconds"},
        {{"--frames", "-1"}, "--frames"},
        {{"--format", "xml"}, "--format"},
        {{"--raw", "-"}, "--raw"},
        {{"--topic", "t"}, "belongs to --mqtt"},
        {{"--qos", "1"}, "belongs to --mqtt"},
        {{"--mqtt", "mqtt://h", "--qos", "2"}, "--qos"},
        {{"--mqtt", "mqtt://h", "--topic", "a/+/b"}, "--topic"},
        {{"--mqtt-queue", "5"}, "belongs to --mqtt"},
        {{"--mqtt", "mqtt://h", "--mqtt-queue", "0"}, "--mqtt-queue"},
        {{"--frames", "1", "--frames", "2"}, "more than once"},
        {{"-o", "a.csv", "--output", "b.csv"}, "more than once"},
        {{"--mqtt", "mqtt://h", "--mqtt-queue", "10000001"}, "--mqtt-queue"},
        {{"--mqtt", "mqtt://h", "--mqtt-queue-mb", "1025"}, "--mqtt-queue-mb"},
        {{"--mqtt", "mqtt://h", "--mqtt-keepalive", "4"}, "--mqtt-keepalive"},
        {{"--mqtt-keepalive", "30"}, "belongs to --mqtt"},
    };
    for (const auto& c : cases) {
        QStringList list;
        for (const char* word : c.words) {
            list << word;
        }
        const auto parsed = parseLogOptions(list);
        // Stops the test at the first command line that is wrongly accepted; the joined words say
        // which one it was.
        ASSERT_TRUE(std::holds_alternative<CommandLineEnd>(parsed)) << list.join(' ').toStdString();
        const auto& end = std::get<CommandLineEnd>(parsed);
        EXPECT_EQ(end.status, 2) << list.join(' ').toStdString();
        EXPECT_NE(end.text.find(c.says), std::string::npos) << end.text;
        // One line, so that the reason does not scroll away behind the usage.
        EXPECT_EQ(end.text.find('\n'), end.text.size() - 1) << end.text;
        // The reason comes before this fixed ending, so a new message needs the same tail.
        EXPECT_TRUE(end.text.ends_with("; see compass-log --help\n")) << end.text;
    }
}

TEST(MqttUrl, HostAndPort) {
    // The accepted forms show that a final slash is dropped, and that an IPv6 host loses its
    // brackets, which keep its colons apart from the port: [::1]:2000 gives host ::1 and port
    // 2000. Refused are a missing or different scheme, an empty host, a user name, an unclosed
    // bracket, and a port that is 0, above 65535 or followed by other characters.
    const struct {
        const char* url;
        const char* host; // null: rejected
        int port;
    } cases[] = {
        {"mqtt://broker", "broker", 1883},
        {"mqtt://broker/", "broker", 1883},
        {"mqtt://10.0.0.5:1884", "10.0.0.5", 1884},
        {"mqtt://[::1]:2000", "::1", 2000},
        {"mqtt://[::1]", "::1", 1883},
        {"broker:1883", nullptr, 0},
        {"tcp://broker", nullptr, 0},
        {"mqtt://", nullptr, 0},
        {"mqtt://:1883", nullptr, 0},
        {"mqtt://broker:0", nullptr, 0},
        {"mqtt://broker:65536", nullptr, 0},
        {"mqtt://broker:12x", nullptr, 0},
        {"mqtt://user@broker", nullptr, 0},
        {"mqtt://[::1", nullptr, 0},
    };
    for (const auto& c : cases) {
        // The second argument is the port for a URL that names none, hence 1883 in the cases
        // without one.
        const auto parsed = parseMqttUrl(c.url, 1883);
        if (c.host == nullptr) {
            // A refusal is a string in place of a broker, so there is no host or port to compare
            // and the loop moves on.
            EXPECT_TRUE(std::holds_alternative<std::string>(parsed)) << c.url;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<MqttBroker>(parsed)) << c.url;
        EXPECT_EQ(std::get<MqttBroker>(parsed).host, c.host);
        EXPECT_EQ(std::get<MqttBroker>(parsed).port, c.port);
    }
    // A different default comes back unchanged, which shows that 1883 is not built into the
    // parser.
    EXPECT_EQ(std::get<MqttBroker>(parseMqttUrl("mqtt://b", 8883)).port, 8883);
}

} // namespace
} // namespace compass::logger
