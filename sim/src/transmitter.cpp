#include "sim/transmitter.h"

#include <algorithm>
#include <string>

namespace compass::sim {

namespace {

using namespace std::chrono_literals;

constexpr long long kBitsPerByte = 10;

} // namespace

// Rounds up to a whole nanosecond, so the plan does not run ahead of the line: 9600 baud gives
// 1041667 ns. `baud` must not be zero.
Clock::duration LineTiming::byteTime() const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds((kBitsPerByte * 1'000'000'000LL + baud - 1) / baud));
}

Clock::duration LineTiming::pause() const {
    if (pauseBetweenFrames) {
        return *pauseBetweenFrames;
    }
    // Comes to eight byte times but at least 20 ms: at 9600 baud 8.3 ms gives way to 20 ms, at
    // 1200 baud the pause grows to 66.7 ms.
    const Clock::duration poll = std::max<Clock::duration>(2ms, 2 * byteTime());
    return std::max<Clock::duration>(20ms, 4 * poll);
}

double LineTiming::fpsLimit(int frameLength) const {
    const Clock::duration frame = frameLength * byteTime() + pause();
    return 1.0 / std::chrono::duration<double>(frame).count();
}

std::string sentSummary(const SentCounts& counts) {
    const auto count = [](long n, const char* one, const char* many) {
        return std::to_string(n) + (n == 1 ? one : many);
    };
    return count(counts.whole, " frame sent, ", " frames sent, ") +
           std::to_string(counts.damaged()) + " damaged (" + std::to_string(counts.badChecksum) +
           " with a bad checksum, " + std::to_string(counts.split) + " split, " +
           std::to_string(counts.merged) + " run together), " +
           count(counts.noiseBursts, " noise burst", " noise bursts");
}

Transmitter::Transmitter(Module& module, LineTiming timing, Faults faults, std::uint32_t seed,
                         Pacing pacing)
    : module_(module), timing_(timing), shares_(faults), random_(seed), pacing_(pacing) {}

// Drops only what is unsent; counts, fault history and the frames already sent stay. The first
// frame waits one pause from `now`.
void Transmitter::restart(Clock::time_point now) {
    queue_.clear();
    outgoing_.clear();
    lineFreeAt_ = now;
    nextFrameAt_ = now + timing_.pause();
}

Clock::time_point Transmitter::nextFrameStart() const {
    // The frame rate sets the earliest start, but a busy line pushes it later, so too high a rate
    // slows down rather than overlaps.
    const Clock::time_point afterPause = lineFreeAt_ + timing_.pause();
    return std::max(nextFrameAt_, afterPause);
}

std::optional<Clock::time_point> Transmitter::nextWake() const {
    if (!queue_.empty()) {
        return queue_.front().at;
    }
    if (module_.wantsFrame()) {
        return nextFrameStart();
    }
    return std::nullopt;
}

ByteBuffer Transmitter::due(Clock::time_point now) {
    ByteBuffer bytes;
    dueMarks_.clear();
    dueAt_ = now;
    dueEndsPiece_ = false;
    while (true) {
        if (pacing_ == Pacing::Frame) {
            if (!queue_.empty() && queue_.front().at <= now) {
                sendPiece(now, bytes);
                return bytes;
            }
        } else {
            while (!queue_.empty() && queue_.front().at <= now) {
                sendByte(now, bytes);
            }
        }
        if (!queue_.empty() || !module_.wantsFrame()) {
            return bytes;
        }
        const Clock::time_point start = nextFrameStart();
        if (start > now) {
            return bytes;
        }
        planFrame(start);
    }
}

void Transmitter::send(ByteBuffer& bytes) {
    const Planned& planned = queue_.front();
    bytes.push_back(planned.byte);
    dueMarks_.push_back(planned.mark);
    if (planned.completes) {
        // A merge completes two records and a noise burst none, since its frame's own last byte
        // has already moved that one.
        const int frames =
            planned.fault == FrameFault::Merge ? 2 : (planned.fault == FrameFault::Noise ? 0 : 1);
        for (int i = 0; i < frames && !outgoing_.empty(); ++i) {
            sentFrames_.push_back(std::move(outgoing_.front()));
            outgoing_.pop_front();
        }
        switch (planned.fault) {
        case FrameFault::None:
            ++sent_.whole;
            break;
        case FrameFault::BadChecksum:
            ++sent_.badChecksum;
            break;
        case FrameFault::Split:
            ++sent_.split;
            break;
        case FrameFault::Merge:
            sent_.merged += 2;
            break;
        case FrameFault::Noise:
            ++sent_.noiseBursts;
            break;
        }
    }
    queue_.pop_front();
}

void Transmitter::sendByte(Clock::time_point now, ByteBuffer& bytes) {
    const Clock::time_point planned = queue_.front().at;
    send(bytes);
    // A byte held up goes with the rest of its piece at once; but the pause
    // after the piece is the line's, so that a busy machine never runs the
    // tail of one frame into the head of the next.
    dueEndsPiece_ = queue_.empty() || queue_.front().at - planned > timing_.byteTime();
    if (dueEndsPiece_ && now > planned) {
        keepDistanceFrom(now - planned);
    }
}

void Transmitter::wentOut(Clock::time_point at) {
    // Held up between due() and the write: the pause counts from the write.
    if (dueEndsPiece_ && at > dueAt_) {
        keepDistanceFrom(at - dueAt_);
    }
    dueEndsPiece_ = false;
}

void Transmitter::sendPiece(Clock::time_point now, ByteBuffer& bytes) {
    const Clock::time_point planned = queue_.front().at;
    while (!queue_.empty() && queue_.front().at == planned) {
        send(bytes);
    }
    // What follows keeps its distance from the moment this piece went.
    keepDistanceFrom(now - planned);
    dueEndsPiece_ = true;
}

void Transmitter::keepDistanceFrom(Clock::duration late) {
    for (Planned& rest : queue_) {
        rest.at += late;
    }
    lineFreeAt_ += late;
}

FrameFault Transmitter::draw() {
    if (!shares_.any()) {
        return FrameFault::None;
    }
    const double r = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
    // The shares lie end to end from 0: with 0.1 for a bad checksum and 0.2 for a split, a draw of
    // 0.25 passes 0.1 but is below 0.3, so it splits. A draw beyond their sum is no fault.
    double bound = shares_.badChecksum;
    if (r < bound) {
        return FrameFault::BadChecksum;
    }
    if (r < (bound += shares_.split)) {
        return FrameFault::Split;
    }
    if (r < (bound += shares_.merge)) {
        return FrameFault::Merge;
    }
    if (r < (bound += shares_.noise)) {
        return FrameFault::Noise;
    }
    return FrameFault::None;
}

void Transmitter::planFrame(Clock::time_point start) {
    const Clock::duration period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / module_.fps()));
    ByteBuffer frame = module_.nextFrame();
    const FrameFault fault = draw();
    history_.push_back(fault);
    // Taken before the move, since a merge needs it to find where the first frame ends.
    const std::size_t frameLength = frame.size();
    const std::vector<ByteBuffer> bursts = damage(std::move(frame), fault);
    keepOutgoing(bursts, fault, frameLength);
    lineFreeAt_ = queueBursts(bursts, fault, start);
    // A merge uses up two of the module's frames, so it takes two periods and the average rate
    // holds: at 10 fps the next start is 200 ms on.
    nextFrameAt_ = start + (fault == FrameFault::Merge ? 2 : 1) * period;
}

// The pieces the frame goes out in, damaged as `fault` says.
std::vector<ByteBuffer> Transmitter::damage(ByteBuffer frame, FrameFault fault) {
    std::vector<ByteBuffer> bursts;
    switch (fault) {
    case FrameFault::None:
        bursts.push_back(std::move(frame));
        break;
    case FrameFault::BadChecksum:
        frame.back() ^= 0x5A;
        bursts.push_back(std::move(frame));
        break;
    case FrameFault::Split: {
        // With 25 bytes the cut falls at 7 to 18, so each half has at least 7 bytes against 4 at
        // most in a burst; this margin holds from 16 bytes up.
        const auto n = static_cast<int>(frame.size());
        // Both halves stay longer than any noise burst.
        const int cut = std::uniform_int_distribution<int>(n / 4 + 1, n - n / 4 - 1)(random_);
        bursts.emplace_back(frame.begin(), frame.begin() + cut);
        bursts.emplace_back(frame.begin() + cut, frame.end());
        break;
    }
    case FrameFault::Merge: {
        const ByteBuffer second = module_.nextFrame();
        frame.insert(frame.end(), second.begin(), second.end());
        bursts.push_back(std::move(frame));
        break;
    }
    case FrameFault::Noise: {
        bursts.push_back(std::move(frame));
        ByteBuffer noise(std::uniform_int_distribution<std::size_t>(1, 4)(random_));
        for (std::uint8_t& byte : noise) {
            byte = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random_));
        }
        bursts.push_back(std::move(noise));
        break;
    }
    }
    return bursts;
}

// The frames as they go out, damage included, without a noise burst.
void Transmitter::keepOutgoing(const std::vector<ByteBuffer>& bursts, FrameFault fault,
                               std::size_t frameLength) {
    const ByteBuffer& wire = bursts.front();
    if (fault == FrameFault::Split) {
        // A split changes only the timing, so the record joins the halves again.
        ByteBuffer whole = bursts[0];
        whole.insert(whole.end(), bursts[1].begin(), bursts[1].end());
        outgoing_.push_back({std::move(whole), fault});
    } else if (fault == FrameFault::Merge) {
        outgoing_.push_back({ByteBuffer(wire.begin(), wire.begin() + frameLength), fault});
        outgoing_.push_back({ByteBuffer(wire.begin() + frameLength, wire.end()), fault});
    } else {
        outgoing_.push_back({wire, fault == FrameFault::Noise ? FrameFault::None : fault});
    }
}

// Every byte at its time from `start`; when the line is free again.
Clock::time_point Transmitter::queueBursts(const std::vector<ByteBuffer>& bursts, FrameFault fault,
                                           Clock::time_point start) {
    Clock::time_point at = start;
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        if (i > 0) {
            // The pieces of a fault must reach the console as reads of their own.
            at += 2 * timing_.pause();
        }
        const Clock::time_point pieceStart = at;
        // The frame of a noise fault went out whole; the burst after it is no frame.
        const bool noiseBurst = fault == FrameFault::Noise && i == 1;
        const bool whole = fault == FrameFault::None || (fault == FrameFault::Noise && i == 0);
        for (std::size_t b = 0; b < bursts[i].size(); ++b) {
            // With Pacing::Frame the bytes of a piece share its start time, by which sendPiece()
            // knows them; `at` still advances, so gaps and the line-free time are planned alike
            // for either pacing.
            Planned planned{pacing_ == Pacing::Frame ? pieceStart : at, bursts[i][b], false,
                            FrameFault::None, ByteMark{}};
            if (!noiseBurst) {
                // A split has its start mark in the first piece and its end mark in the second; a
                // merge is one piece and is marked as one frame.
                planned.mark.startsFrame = i == 0 && b == 0;
                planned.mark.endsFrame = b + 1 == bursts[i].size() &&
                                         (i + 1 == bursts.size() || fault == FrameFault::Noise);
                planned.mark.whole = whole;
            }
            queue_.push_back(planned);
            at += timing_.byteTime();
        }
        // The first half of a split frame completes nothing; the frame before
        // a noise burst went out whole.
        Planned& last = queue_.back();
        const bool lastPiece = i + 1 == bursts.size();
        last.completes = lastPiece || fault == FrameFault::Noise;
        // send() counts at the completing byte. For a noise fault that happens twice: the frame's
        // last byte says None and counts as whole, the burst's last byte counts as noise.
        last.fault = lastPiece ? fault : FrameFault::None;
    }
    return at;
}

} // namespace compass::sim
