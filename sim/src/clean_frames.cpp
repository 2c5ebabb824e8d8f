#include "sim/clean_frames.h"

namespace compass::sim {

void CleanFrames::wrote(std::span<const ByteMark> bytes, Clock::time_point at) {
    if (bytes.empty()) {
        return;
    }
    const Clock::time_point firstByte = at - static_cast<Clock::rep>(bytes.size() - 1) * byteTime_;
    const bool quietBefore = !lastByte_ || firstByte - *lastByte_ >= quiet_;
    if (waitingForQuiet_) {
        clean_ += quietBefore ? 1 : 0;
        waitingForQuiet_ = false;
    }
    // The gap before this write lies inside a frame under way.
    if (inFrame_ && quietBefore) {
        frameClean_ = false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const ByteMark& byte = bytes[i];
        if (byte.startsFrame) {
            // A byte written just before it in the same write leaves it no quiet.
            inFrame_ = true;
            frameClean_ = byte.whole && i == 0 && quietBefore;
        }
        if (byte.endsFrame && inFrame_) {
            inFrame_ = false;
            waitingForQuiet_ = frameClean_ && i + 1 == bytes.size();
        }
    }
    lastByte_ = at;
}

long CleanFrames::count(Clock::time_point now) const {
    const bool lastIsClean = waitingForQuiet_ && lastByte_ && now - *lastByte_ >= quiet_;
    return clean_ + (lastIsClean ? 1 : 0);
}

void CleanFrames::restart() {
    inFrame_ = false;
    frameClean_ = false;
}

} // namespace compass::sim
