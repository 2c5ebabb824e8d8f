/*
 * Turns the command-line arguments into a filled Options, a request for help, or one sentence
 * saying what is wrong. A table maps each option that takes a value to a function that checks the
 * text and writes the result straight into the Options being built, through a reference. The
 * parsing loop looks names up there and puts the option's name in front of whatever complaint the
 * function returns. Rules that involve several options are checked only after the loop, so the
 * order of the arguments does not matter to them. The usage text is written by hand, so a changed
 * option or range has to be changed there as well.
 */
#include "sim/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace compass::sim {

namespace {

// Succeeds only when the whole text is one decimal number: "12x" stops the conversion early, and a
// leading blank or plus sign fails it. A number too large for long long comes back as an error
// code, so it is refused and not wrapped.
std::optional<long long> wholeNumber(const std::string& text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The same whole-text rule for decimals, where an exponent such as "1e3" is also accepted. The
// conversion reads the words "inf" and "nan" as numbers too, so the finite check is what keeps
// them out of the range comparisons, which a NaN would slip through.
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
           "  --soft-iron M        the module's soft iron: 9 numbers by rows, a symmetric,\n"
           "                       positive definite matrix the earth's field is multiplied by\n"
           "                       before the hard-iron field is added (1,0,0,0,1,0,0,0,1)\n"
           "  --tumble S           tumble the module over the sphere while it turns: the\n"
           "                       field it sees goes from its +Z axis to -Z and back every S\n"
           "                       seconds, 1 to 36000 (off)\n"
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
           "  --vanish-after S     S seconds after a console first opened the line, unplug:\n"
           "                       remove the link and hang the line up\n"
           "  --back-after S       S seconds after that, plug in again: the same device\n"
           "                       name when it is free, linked as before (none: away\n"
           "                       until the end)\n"
           "One line per received command goes to standard output. At the end (SIGINT,\n"
           "SIGTERM) a line on standard error counts the frames sent whole and the damaged ones.\n";
}

namespace {

// Takes the text of an option's value into the options, or says what the
// option takes.
using Setter = std::function<std::optional<std::string>(const std::string&)>;

// A real number within [lowest, highest] (above lowest, when `aboveLowest`).
template <typename Target>
Setter real(Target& target, double lowest, double highest, std::string takes,
            bool aboveLowest = false) {
    // The target is held by reference, so it must outlive the setter and stay where it is. The
    // description is moved into the setter, because the parameter is gone by the time the setter
    // runs.
    return [&target, lowest, highest, takes = std::move(takes),
            aboveLowest](const std::string& text) -> std::optional<std::string> {
        const auto value = realNumber(text);
        // Both ends are allowed unless aboveLowest is set, which shuts out the lower one: with 0
        // to 1000, as for --fps, "0" is refused while "0.5" and "1000" pass.
        if (!value || *value < lowest || (aboveLowest && *value == lowest) || *value > highest) {
            return takes;
        }
        target = *value;
        return std::nullopt;
    };
}

// Limits a single share only; that the shares together stay within 1 is checked in clash, once all
// of them are known.
Setter share(double& target) {
    return real(target, 0, 1, "a share from 0 to 1");
}

template <typename Target> Setter whole(Target& target, long long lowest, long long highest) {
    return [&target, lowest, highest](const std::string& text) -> std::optional<std::string> {
        const auto value = wholeNumber(text);
        // The range is checked on the wide value, before the cast to the target's type. Each range
        // given in the table must therefore fit that type, or the cast could change an accepted
        // number.
        if (!value || *value < lowest || *value > highest) {
            return "a whole number from " + std::to_string(lowest) + " to " +
                   std::to_string(highest);
        }
        target = static_cast<Target>(*value);
        return std::nullopt;
    };
}

// Any text but an empty one, which `takes` names.
template <typename Target> Setter nonEmpty(Target& target, std::string takes) {
    return
        [&target, takes = std::move(takes)](const std::string& text) -> std::optional<std::string> {
            if (text.empty()) {
                return takes;
            }
            target = text;
            return std::nullopt;
        };
}

// One of two words, each with its value.
template <typename Target>
Setter either(Target& target, std::string first, Target firstValue, std::string second,
              Target secondValue) {
    // The text has to match one of the words exactly. The words serve both for the comparison and
    // for the complaint, so the two cannot drift apart.
    return [&target, first = std::move(first), firstValue, second = std::move(second),
            secondValue](const std::string& text) -> std::optional<std::string> {
        if (text != first && text != second) {
            return first + " or " + second;
        }
        target = text == first ? firstValue : secondValue;
        return std::nullopt;
    };
}

// Each part must stay within what the frame's 16 bits carry.
Setter hardIron(HardIronOffset& target) {
    return [&target](const std::string& text) -> std::optional<std::string> {
        std::array<double, 3> parts{};
        std::size_t from = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::size_t comma = text.find(',', from);
            // A comma must follow every part but the last, and none may follow the last. "1,2"
            // fails at the second part, where a comma is still due; "1,2,3,4" fails at the third,
            // where one is found too many.
            if ((i + 1 < parts.size()) == (comma == std::string::npos)) {
                return "three numbers X,Y,Z";
            }
            // For the last part comma is npos, so the length is a huge number, which substr cuts
            // back to the end of the text. An empty part, as in "1,,3", is refused by realNumber.
            const auto value = realNumber(text.substr(from, comma - from));
            if (!value || std::abs(*value) > 2) {
                return "three numbers X,Y,Z from -2 to 2";
            }
            parts[i] = *value;
            // After the last part this wraps from npos to 0, which does no harm because the loop
            // ends there.
            from = comma + 1;
        }
        // Written only once all three parts have passed, so a refused text leaves the target as it
        // was.
        target = {parts[0], parts[1], parts[2]};
        return std::nullopt;
    };
}

// Nine numbers by rows, each within what the frame's 16 bits carry at the
// earth's field; symmetric and positive definite, as iron bends a field.
Setter softIron(SoftIronMatrix& target) {
    return [&target](const std::string& text) -> std::optional<std::string> {
        const std::string takes = "nine numbers by rows, from -4 to 4, of a symmetric positive "
                                  "definite matrix";
        // Filled and tested as a local matrix, so the target changes only when all nine numbers
        // and both matrix rules hold.
        SoftIronMatrix m;
        std::size_t from = 0;
        for (int i = 0; i < 9; ++i) {
            const std::size_t comma = text.find(',', from);
            // The comma rule of the hard-iron option with nine parts: the first eight need a comma
            // after them, the ninth must have none.
            if ((i < 8) == (comma == std::string::npos)) {
                return takes;
            }
            const auto value = realNumber(text.substr(from, comma - from));
            if (!value || std::abs(*value) > 4) {
                return takes;
            }
            // The running index becomes row and column: number 5, counted from 0, goes to row 1,
            // column 2.
            m.m[static_cast<std::size_t>(i / 3)][static_cast<std::size_t>(i % 3)] = *value;
            from = comma + 1;
        }
        const auto& a = m.m;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < r; ++c) {
                // Compares each entry below the diagonal with its mirror above it, three pairs in
                // all. The two may differ by up to 1e-9, and the matrix is then stored as typed,
                // not evened out.
                if (std::abs(a[r][c] - a[c][r]) > 1e-9) {
                    return takes;
                }
            }
        }
        // Sylvester's rule: every leading minor positive.
        const double minor1 = a[0][0];
        const double minor2 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
        const double minor3 = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                              a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                              a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        // The determinant must exceed 1e-6, not just 0, which also refuses matrices that are
        // nearly singular: a diagonal of 1, 1, 0.0000001 is positive definite but has a
        // determinant of 1e-7.
        if (!(minor1 > 0 && minor2 > 0 && minor3 > 1e-6)) {
            return takes;
        }
        target = m;
        return std::nullopt;
    };
}

// Every option with a value, by its name; the address goes to `address`
// first, a wider number, so that its range can be checked.
std::map<std::string, Setter> optionSetters(Options& options, std::uint32_t& address) {
    // The setters refer to the fields of this very Options object and to address, so the table may
    // be used only while both are alive and in place.
    return {
        {"--protocol", either(options.protocol, "25", 25, "20", 20)},
        {"--port", whole(options.port, 1, 32767)},
        {"--baud", whole(options.baud, 50, 4000000)},
        {"--fps", real(options.fps, 0, 1000, "frames a second, above 0", true)},
        {"--pause", real(options.pauseMs, 0, 60000, "milliseconds from 0 to 60000")},
        {"--pace", either(options.pacing, "byte", Pacing::Byte, "frame", Pacing::Frame)},
        {"--address", whole(address, 0, 255)},
        {"--ports-folder", nonEmpty(options.portsFolder, "a folder")},
        {"--turn", real(options.turn, 0, 3600, "degrees a second from 0 to 3600")},
        {"--hard-iron", hardIron(options.hardIron)},
        {"--soft-iron", softIron(options.softIron)},
        {"--tumble", real(options.tumble, 1, 36000, "seconds from 1 to 36000")},
        {"--bad-checksum", share(options.faults.badChecksum)},
        {"--split", share(options.faults.split)},
        {"--merge", share(options.faults.merge)},
        {"--noise", share(options.faults.noise)},
        {"--seed", whole(options.seed, 0, 4294967295LL)},
        {"--sent", nonEmpty(options.sentLog, "a file")},
        {"--replay", nonEmpty(options.replay, "a file")},
        {"--speed", real(options.speed, 0.001, 1000, "a speed from 0.001 to 1000")},
        {"--vanish-after", real(options.vanishAfter, 0, 1e6, "seconds above 0, to 1000000", true)},
        {"--back-after", real(options.backAfter, 0, 1e6, "seconds above 0, to 1000000", true)},
    };
}

// The options that do not go together.
std::optional<std::string> clash(const Options& options, const std::vector<std::string>& args) {
    const Faults& f = options.faults;
    // The small allowance lets through shares that add up to 1 on paper but come out slightly
    // higher in binary rounding; 0.7 with 0.4 is still refused.
    if (f.badChecksum + f.split + f.merge + f.noise > 1 + 1e-9) {
        return "the fault shares add up to more than 1";
    }
    if (options.protocol == 20 && f.badChecksum > 0) {
        return "--bad-checksum: frames of protocol 20 carry no checksum";
    }
    // The arguments themselves are searched because options.speed holds a usable value whether or
    // not the option was given, so the field cannot tell.
    if (options.replay.empty() && std::find(args.begin(), args.end(), "--speed") != args.end()) {
        return "--speed belongs to --replay";
    }
    if (options.backAfter && !options.vanishAfter) {
        return "--back-after belongs to --vanish-after";
    }
    if (!options.replay.empty() && options.vanishAfter) {
        return "--vanish-after belongs to the module, not to --replay";
    }
    if (!options.replay.empty() && (f.any() || !options.sentLog.empty())) {
        return "--replay plays the file as it was recorded: no faults, no --sent";
    }
    return std::nullopt;
}

} // namespace

std::variant<Options, HelpRequested, std::string>
parseOptions(const std::vector<std::string>& args) {
    Options options;
    // Starts from the default, so that copying it back after the loop changes nothing when
    // --address was not given.
    std::uint32_t address = options.address;
    const std::map<std::string, Setter> setters = optionSetters(options, address);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Ends the parsing at once: arguments after it are not looked at, and the rules in clash
        // are not applied. A mistake before it is reported instead, since the loop reaches that
        // first.
        if (name == "--help" || name == "-h") {
            return HelpRequested{};
        }
        // Handled ahead of the table because it takes no value; the table's options always use up
        // the argument after them.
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
        // Stepping the index here consumes the value, whatever it looks like, so "-1,0,0" is not
        // mistaken for an option. In the complaint args[i] is then the value, while name still
        // refers to the option. An option given twice keeps the later value.
        if (const auto problem = setter->second(args[++i])) {
            return name + " takes " + *problem + ", not \"" + args[i] + "\"";
        }
    }
    // Loses nothing, as the setter let through only 0 to 255. It must come after the loop, when
    // address has its final value.
    options.address = static_cast<std::uint8_t>(address);
    if (auto problem = clash(options, args)) {
        return std::move(*problem);
    }
    return options;
}

} // namespace compass::sim
