#include "sim/transmitter.h"

#include <algorithm>

namespace compass::sim {

namespace {

using namespace std::chrono_literals;

constexpr long long kBitsPerByte = 10;

} // namespace

Clock::duration LineTiming::byteTime() const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds((kBitsPerByte * 1'000'000'000LL + baud - 1) / baud));
}

Clock::duration LineTiming::pause() const {
    const Clock::duration poll = std::max<Clock::duration>(2ms, 2 * byteTime());
    return std::max<Clock::duration>(20ms, 4 * poll);
}

double LineTiming::fpsLimit(int frameLength) const {
    const Clock::duration frame = frameLength * byteTime() + pause();
    return 1.0 / std::chrono::duration<double>(frame).count();
}

Transmitter::Transmitter(Module& module, LineTiming timing, Faults faults, std::uint32_t seed)
    : module_(module), timing_(timing), shares_(faults), random_(seed) {}

void Transmitter::restart(Clock::time_point now) {
    queue_.clear();
    lineFreeAt_ = now;
    nextFrameAt_ = now + timing_.pause();
}

Clock::time_point Transmitter::nextFrameStart() const {
    const Clock::time_point afterPause = lineFreeAt_ + timing_.pause();
    return std::max(nextFrameAt_, afterPause);
}

std::optional<Clock::time_point> Transmitter::nextWake() const {
    if (!queue_.empty()) {
        return queue_.front().first;
    }
    if (module_.wantsFrame()) {
        return nextFrameStart();
    }
    return std::nullopt;
}

ByteBuffer Transmitter::due(Clock::time_point now) {
    ByteBuffer bytes;
    while (true) {
        while (!queue_.empty() && queue_.front().first <= now) {
            bytes.push_back(queue_.front().second);
            queue_.pop_front();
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

FrameFault Transmitter::draw() {
    if (!shares_.any()) {
        return FrameFault::None;
    }
    const double r = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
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

    std::vector<ByteBuffer> bursts;
    int frames = 1;
    switch (fault) {
    case FrameFault::None:
        bursts.push_back(std::move(frame));
        break;
    case FrameFault::BadChecksum:
        frame.back() ^= 0x5A;
        bursts.push_back(std::move(frame));
        break;
    case FrameFault::Split: {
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
        frames = 2;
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

    Clock::time_point at = start;
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        if (i > 0) {
            // The pieces of a fault must reach the console as reads of their own.
            at += 2 * timing_.pause();
        }
        for (std::uint8_t byte : bursts[i]) {
            queue_.emplace_back(at, byte);
            at += timing_.byteTime();
        }
    }
    lineFreeAt_ = at;
    nextFrameAt_ = start + frames * period;
}

} // namespace compass::sim
