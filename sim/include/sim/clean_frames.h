#pragma once

#include "sim/module.h"

#include <optional>
#include <span>

namespace compass::sim {

// What a byte that went out is part of.
struct ByteMark {
    bool startsFrame = false;
    bool endsFrame = false;
    bool whole = false; // of a frame that went out as the module made it
};

// Counts, from the times of the simulator's own writes, the frames it sent
// cleanly: a whole frame with no gap inside as long as the console's quiet
// interval, and at least that interval of quiet before and after it. On a
// busy machine a write may come late; such a frame is sent, but not cleanly,
// and a console may rightly take it apart.
//
// The gaps are judged as the console judges them: the bytes of one write
// cannot have crossed the line faster than one byte time each, so its first
// byte is taken to have gone out that long before the write.
class CleanFrames {
public:
    CleanFrames(Clock::duration quiet, Clock::duration byteTime)
        : quiet_(quiet), byteTime_(byteTime) {}

    // The bytes of one write, which went out at `at`.
    void wrote(std::span<const ByteMark> bytes, Clock::time_point at);
    // The line is still at `now`: a frame at the end counts once it has had
    // its quiet after.
    long count(Clock::time_point now) const;
    // A console came or went: a frame under way goes unfinished.
    void restart();

private:
    Clock::duration quiet_;
    Clock::duration byteTime_;
    std::optional<Clock::time_point> lastByte_;
    bool inFrame_ = false;
    bool frameClean_ = false;
    bool waitingForQuiet_ = false; // a clean frame ended; the quiet after is still to come
    long clean_ = 0;
};

} // namespace compass::sim
