#pragma once

#include "console_common/bytes.h"
#include "sim/clean_frames.h"
#include "sim/module.h"
#include "sim/options.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace compass::sim {

// Times on a line of `baud`, 10 bits a byte.
struct LineTiming {
    // `framePause`: the pause between frames instead of what the console's poll needs.
    explicit LineTiming(int baudRate, std::optional<Clock::duration> framePause = std::nullopt)
        : baud(baudRate), pauseBetweenFrames(framePause) {}

    int baud;
    std::optional<Clock::duration> pauseBetweenFrames;

    Clock::duration byteTime() const;
    // The pause the module leaves between frames: by default enough for a
    // console that polls at two byte times (at least 2 ms) to see the buffer
    // settle, with room for a late timer. The pieces of a damaged frame lie
    // twice as far apart.
    Clock::duration pause() const;
    // The most frames a second the line carries, each followed by the pause.
    double fpsLimit(int frameLength) const;
};

// What went out damaged, as the frame's fault.
enum class FrameFault { None, BadChecksum, Split, Merge, Noise };

// A frame as it went out, damage included, once its last byte was sent.
struct SentFrame {
    ByteBuffer bytes;
    FrameFault fault = FrameFault::None;
};

// What has gone out on the line: frames whose last byte was sent.
struct SentCounts {
    long whole = 0; // as the module made them; a frame followed by noise is whole
    long badChecksum = 0;
    long split = 0;
    long merged = 0; // frames, two to each run
    long noiseBursts = 0;

    long damaged() const { return badChecksum + split + merged; }
};

// The line the simulator ends with, such as
// "1200 frames sent, 3 damaged (1 with a bad checksum, 2 split, 0 run together), 0 noise bursts";
// a benchmark reads the frames sent from it.
std::string sentSummary(const SentCounts& counts);

// Sends the module's frames at line speed, a pause between frames, frames at
// the module's rate, and the faults asked for. Byte pacing gives each byte at
// its time; frame pacing gives each piece (a frame, a half frame, a noise
// burst) at once and the next no sooner than its line time later. Either way
// the pause after a piece counts from the moment it actually went, however
// late that was.
class Transmitter {
public:
    Transmitter(Module& module, LineTiming timing, Faults faults, std::uint32_t seed,
                Pacing pacing = Pacing::Byte);

    // The bytes whose time has come by `now`, in order; with frame pacing at
    // most one piece.
    ByteBuffer due(Clock::time_point now);
    // The bytes of the last due() went out at `at`: when that was later,
    // what follows keeps its distance from then.
    void wentOut(Clock::time_point at);
    // What each byte of the last due() is part of, byte for byte.
    const std::vector<ByteMark>& dueMarks() const { return dueMarks_; }
    // When due() next has bytes to give; empty while output is stopped.
    std::optional<Clock::time_point> nextWake() const;
    // A console has come to the line (or gone): drop what was planned and
    // start again after a pause.
    void restart(Clock::time_point now);

    // Faults of the frames planned so far, first to last.
    const std::vector<FrameFault>& faults() const { return history_; }
    const SentCounts& sent() const { return sent_; }
    // The frames sent since the last call, in order (a frame with a noise
    // burst after it counts once the frame is out).
    std::vector<SentFrame> takeSentFrames() { return std::exchange(sentFrames_, {}); }

private:
    struct Planned {
        Clock::time_point at;
        std::uint8_t byte;
        // The last byte of a frame's last piece, or of a noise burst, completes
        // what `fault` says. (Two plain fields: GCC's -O2 takes an optional
        // enum here for one that may be used uninitialized.)
        bool completes = false;
        FrameFault fault = FrameFault::None;
        ByteMark mark;
    };

    Clock::time_point nextFrameStart() const;
    void planFrame(Clock::time_point start);
    std::vector<ByteBuffer> damage(ByteBuffer frame, FrameFault fault);
    void keepOutgoing(const std::vector<ByteBuffer>& bursts, FrameFault fault,
                      std::size_t frameLength);
    Clock::time_point queueBursts(const std::vector<ByteBuffer>& bursts, FrameFault fault,
                                  Clock::time_point start);
    FrameFault draw();
    void send(ByteBuffer& bytes);
    void sendByte(Clock::time_point now, ByteBuffer& bytes);
    void sendPiece(Clock::time_point now, ByteBuffer& bytes);
    // What is still to go, and the next frame, moved `late` on.
    void keepDistanceFrom(Clock::duration late);

    Module& module_;
    LineTiming timing_;
    Faults shares_;
    std::mt19937 random_;
    Pacing pacing_;
    std::deque<Planned> queue_;
    Clock::time_point nextFrameAt_{};
    Clock::time_point lineFreeAt_{};
    std::vector<FrameFault> history_;
    SentCounts sent_;
    std::vector<ByteMark> dueMarks_;
    Clock::time_point dueAt_{};
    bool dueEndsPiece_ = false;      // the last due() gave the last byte of a piece
    std::deque<SentFrame> outgoing_; // planned frames whose last byte is still to go
    std::vector<SentFrame> sentFrames_;
};

} // namespace compass::sim
