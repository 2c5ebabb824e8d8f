#pragma once

#include "console_common/bytes.h"
#include "sim/module.h"
#include "sim/options.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <utility>

namespace compass::sim {

// Times on a line of `baud`, 10 bits a byte.
struct LineTiming {
    int baud = 9600;

    Clock::duration byteTime() const;
    // The pause the module leaves between frames: enough for a console that
    // polls at two byte times (at least 2 ms) to see the buffer settle, with
    // room for a late timer. The pieces of a damaged frame lie twice as far apart.
    Clock::duration pause() const;
    // The most frames a second the line carries, each followed by the pause.
    double fpsLimit(int frameLength) const;
};

// What went out damaged, as the frame's fault.
enum class FrameFault { None, BadChecksum, Split, Merge, Noise };

// Sends the module's frames at line speed: each byte at its time, a pause
// between frames, frames at the module's rate, and the faults asked for.
class Transmitter {
public:
    Transmitter(Module& module, LineTiming timing, Faults faults, std::uint32_t seed);

    // The bytes whose time has come by `now`, in order.
    ByteBuffer due(Clock::time_point now);
    // When due() next has bytes to give; empty while output is stopped.
    std::optional<Clock::time_point> nextWake() const;
    // A console has come to the line (or gone): drop what was planned and
    // start again after a pause.
    void restart(Clock::time_point now);

    // Faults of the frames planned so far, first to last.
    const std::vector<FrameFault>& faults() const { return history_; }

private:
    Clock::time_point nextFrameStart() const;
    void planFrame(Clock::time_point start);
    FrameFault draw();

    Module& module_;
    LineTiming timing_;
    Faults shares_;
    std::mt19937 random_;
    std::deque<std::pair<Clock::time_point, std::uint8_t>> queue_;
    Clock::time_point nextFrameAt_{};
    Clock::time_point lineFreeAt_{};
    std::vector<FrameFault> history_;
};

} // namespace compass::sim
