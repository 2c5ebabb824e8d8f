#pragma once

#include "sim/turntable.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace compass::sim {

// Shares of the frames that go out damaged, each in one way only.
struct Faults {
    double badChecksum = 0; // protocol 25: the checksum byte does not match
    double split = 0;       // cut in two by a pause
    double merge = 0;       // sent with the next frame and no pause between them
    double noise = 0;       // followed, after a pause, by 1 to 4 random bytes

    bool any() const { return badChecksum + split + merge + noise > 0; }
};

// How the bytes of a frame go out: one at a time at the line's pace, as a
// real module sends them, or the whole frame in one write followed by its
// line time. A loaded machine may hold a byte back by more than the
// console's poll interval, and the settle rule then takes half a frame; a
// frame written at once reaches the console whole however late it comes.
enum class Pacing { Byte, Frame };

struct Options {
    int protocol = 25;
    int port = 1;
    int baud = 9600;
    std::optional<double> fps;     // the starting rate, instead of Rate4's 10 frames a second
    std::optional<double> pauseMs; // between frames, instead of what the console's poll needs
    Pacing pacing = Pacing::Byte;
    std::uint8_t address = 1;
    std::filesystem::path portsFolder; // empty: COMPASS_PORTS or ~/.config/compass/ports
    double turn = 6;                   // degrees a second the turntable turns at
    HardIronOffset hardIron;           // the module's own field, in field units
    SoftIronMatrix softIron;           // what the module's own iron makes of the earth's
    double tumble = 0;                 // seconds a tumble over the sphere takes; 0: none
    Faults faults;
    std::uint32_t seed = 1;
    // A console whose line is set to another rate receives what a UART at
    // that rate makes of this module's bytes; off, it gets them unchanged.
    bool mismatch = true;
    std::filesystem::path sentLog; // empty: none; one line per frame sent
    std::filesystem::path replay;  // a raw file to play back instead of the module
    double speed = 1;              // of the replay
    // An unplug rehearsed: seconds after a console first opened the line, the
    // link goes and the line hangs up; seconds after that, both come back.
    std::optional<double> vanishAfter;
    std::optional<double> backAfter; // none: away until the end
};

struct HelpRequested {};

// The options, a request for the usage text, or what is wrong with the arguments.
std::variant<Options, HelpRequested, std::string>
parseOptions(const std::vector<std::string>& args);

std::string usageText();

} // namespace compass::sim
