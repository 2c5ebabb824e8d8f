#include "sim/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace compass::sim {

namespace {

std::optional<long long> wholeNumber(const std::string& text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> realNumber(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string usageText() {
    return "usage: compass-sim [options]\n"
           "A simulated compass module on a pseudo-terminal, linked as comN in the ports folder.\n"
           "  --protocol 25|20     the addressed protocol or the older one (25)\n"
           "  --port N             link the line as comN (1)\n"
           "  --baud B             line speed; bytes are paced at 10 bits each (9600)\n"
           "  --fps F              starting output rate in frames a second (10, as Rate4)\n"
           "  --pause MS           pause between frames in milliseconds (the larger of 20\n"
           "                       and four console polls, a poll being the larger of 2 ms\n"
           "                       and two byte times); the pieces of a damaged frame lie\n"
           "                       twice as far apart\n"
           "  --pace byte|frame    byte: each byte at its time on the line, as a module sends\n"
           "                       them; frame: each frame in one write, then its line time\n"
           "                       and the pause, which a busy machine cannot cut apart (byte)\n"
           "  --address A          bus address, protocol 25 (1)\n"
           "  --ports-folder DIR   where the link goes (COMPASS_PORTS or ~/.config/compass/ports)\n"
           "  --turn D             degrees a second the bench turns (6)\n"
           "  --hard-iron X,Y,Z    a field of the module's own added to the earth's, in the\n"
           "                       frames' field units (0,0,0): the centre the horizontal\n"
           "                       field turns around\n"
           "  --bad-checksum S     share of frames with a wrong checksum, protocol 25 (0)\n"
           "  --split S            share of frames cut in two by a pause (0)\n"
           "  --merge S            share of frames sent with the next one and no pause (0)\n"
           "  --noise S            share of frames followed by 1 to 4 random bytes (0)\n"
           "  --seed N             seed of the fault and noise draws (1)\n"
           "  --no-mismatch        send the bytes unchanged whatever rate the console's side\n"
           "                       is set to; by default a console at another rate than --baud\n"
           "                       gets what its UART would make of them (other bytes, other\n"
           "                       lengths), as with a real module\n"
           "  --sent FILE          write each frame as it went out to FILE: its bytes in hex,\n"
           "                       then \"| whole\" or how it was damaged\n"
           "  --replay FILE        play back a raw file of compass-log instead of a module:\n"
           "                       each read at its recorded time after a console opens the\n"
           "                       line, again from the start whenever one opens it anew\n"
           "  --speed X            the replay's speed, 2 twice as fast (1)\n"
           "One line per received command goes to standard output. At the end (SIGINT,\n"
           "SIGTERM) a line on standard error counts the frames sent whole and the damaged ones.\n";
}

std::variant<Options, HelpRequested, std::string>
parseOptions(const std::vector<std::string>& args) {
    Options options;
    using Setter = std::function<std::optional<std::string>(const std::string&)>;
    const auto share = [](double& target) -> Setter {
        return [&target](const std::string& text) -> std::optional<std::string> {
            const auto value = realNumber(text);
            if (!value || *value < 0 || *value > 1) {
                return "a share from 0 to 1";
            }
            target = *value;
            return std::nullopt;
        };
    };
    const auto whole = [](auto& target, long long lowest, long long highest) -> Setter {
        return [&target, lowest, highest](const std::string& text) -> std::optional<std::string> {
            const auto value = wholeNumber(text);
            if (!value || *value < lowest || *value > highest) {
                return "a whole number from " + std::to_string(lowest) + " to " +
                       std::to_string(highest);
            }
            target = static_cast<std::remove_reference_t<decltype(target)>>(*value);
            return std::nullopt;
        };
    };
    const auto file = [](std::filesystem::path& target) -> Setter {
        return [&target](const std::string& text) -> std::optional<std::string> {
            if (text.empty()) {
                return "a file";
            }
            target = text;
            return std::nullopt;
        };
    };
    std::uint32_t address = options.address;
    const std::map<std::string, Setter> setters = {
        {"--protocol",
         [&options](const std::string& text) -> std::optional<std::string> {
             if (text != "25" && text != "20") {
                 return "25 or 20";
             }
             options.protocol = text == "25" ? 25 : 20;
             return std::nullopt;
         }},
        {"--port", whole(options.port, 1, 32767)},
        {"--baud", whole(options.baud, 50, 4000000)},
        {"--fps",
         [&options](const std::string& text) -> std::optional<std::string> {
             const auto value = realNumber(text);
             if (!value || *value <= 0 || *value > 1000) {
                 return "frames a second, above 0";
             }
             options.fps = *value;
             return std::nullopt;
         }},
        {"--pause",
         [&options](const std::string& text) -> std::optional<std::string> {
             const auto value = realNumber(text);
             if (!value || *value < 0 || *value > 60000) {
                 return "milliseconds from 0 to 60000";
             }
             options.pauseMs = *value;
             return std::nullopt;
         }},
        {"--pace",
         [&options](const std::string& text) -> std::optional<std::string> {
             if (text != "byte" && text != "frame") {
                 return "byte or frame";
             }
             options.pacing = text == "byte" ? Pacing::Byte : Pacing::Frame;
             return std::nullopt;
         }},
        {"--address", whole(address, 0, 255)},
        {"--ports-folder",
         [&options](const std::string& text) -> std::optional<std::string> {
             if (text.empty()) {
                 return "a folder";
             }
             options.portsFolder = text;
             return std::nullopt;
         }},
        {"--turn",
         [&options](const std::string& text) -> std::optional<std::string> {
             const auto value = realNumber(text);
             if (!value || *value < 0 || *value > 3600) {
                 return "degrees a second from 0 to 3600";
             }
             options.turn = *value;
             return std::nullopt;
         }},
        {"--hard-iron",
         [&options](const std::string& text) -> std::optional<std::string> {
             // Each part must stay within what the frame's 16 bits carry.
             std::array<double, 3> parts{};
             std::size_t from = 0;
             for (std::size_t i = 0; i < parts.size(); ++i) {
                 const std::size_t comma = text.find(',', from);
                 if ((i + 1 < parts.size()) == (comma == std::string::npos)) {
                     return "three numbers X,Y,Z";
                 }
                 const auto value = realNumber(text.substr(from, comma - from));
                 if (!value || std::abs(*value) > 2) {
                     return "three numbers X,Y,Z from -2 to 2";
                 }
                 parts[i] = *value;
                 from = comma + 1;
             }
             options.hardIron = {parts[0], parts[1], parts[2]};
             return std::nullopt;
         }},
        {"--bad-checksum", share(options.faults.badChecksum)},
        {"--split", share(options.faults.split)},
        {"--merge", share(options.faults.merge)},
        {"--noise", share(options.faults.noise)},
        {"--seed", whole(options.seed, 0, 4294967295LL)},
        {"--sent", file(options.sentLog)},
        {"--replay", file(options.replay)},
        {"--speed",
         [&options](const std::string& text) -> std::optional<std::string> {
             const auto value = realNumber(text);
             if (!value || *value < 0.001 || *value > 1000) {
                 return "a speed from 0.001 to 1000";
             }
             options.speed = *value;
             return std::nullopt;
         }},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h") {
            return HelpRequested{};
        }
        if (name == "--no-mismatch") {
            options.mismatch = false;
            continue;
        }
        const auto setter = setters.find(name);
        if (setter == setters.end()) {
            return "unknown option " + name;
        }
        if (i + 1 >= args.size()) {
            return name + " needs a value";
        }
        if (const auto problem = setter->second(args[++i])) {
            return name + " takes " + *problem + ", not \"" + args[i] + "\"";
        }
    }
    options.address = static_cast<std::uint8_t>(address);
    const Faults& f = options.faults;
    if (f.badChecksum + f.split + f.merge + f.noise > 1 + 1e-9) {
        return std::string("the fault shares add up to more than 1");
    }
    if (options.protocol == 20 && f.badChecksum > 0) {
        return std::string("--bad-checksum: frames of protocol 20 carry no checksum");
    }
    if (options.replay.empty() && std::find(args.begin(), args.end(), "--speed") != args.end()) {
        return std::string("--speed belongs to --replay");
    }
    if (!options.replay.empty() && (f.any() || !options.sentLog.empty())) {
        return std::string("--replay plays the file as it was recorded: no faults, no --sent");
    }
    return options;
}

} // namespace compass::sim
