#include "sim/baud_mismatch.h"

#include <algorithm>
#include <limits>

namespace compass::sim {

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return -floorDiv(-a, b);
}

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Whole seconds and the rest apart, so that nothing overflows at the rates
// (2 × 38400 × 38400 ticks a second) and times (years) there are.
std::int64_t ticksIn(Clock::duration d, std::int64_t ticksPerSecond) {
    const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    const std::int64_t seconds = floorDiv(ns, kNanosPerSecond);
    const std::int64_t rest = ns - seconds * kNanosPerSecond;
    return seconds * ticksPerSecond + rest * ticksPerSecond / kNanosPerSecond;
}

// Rounded up.
std::chrono::nanoseconds durationOf(std::int64_t ticks, std::int64_t ticksPerSecond) {
    const std::int64_t seconds = floorDiv(ticks, ticksPerSecond);
    const std::int64_t rest = ticks - seconds * ticksPerSecond;
    return std::chrono::nanoseconds(seconds * kNanosPerSecond +
                                    (rest * kNanosPerSecond + ticksPerSecond - 1) / ticksPerSecond);
}

// The sender's bit `index` of a burst: the start bit low, data bits least
// significant first, the stop bit high.
bool bitOf(const ByteBuffer& bytes, std::int64_t index) {
    const auto inByte = index % 10;
    if (inByte == 0) {
        return false;
    }
    if (inByte == 9) {
        return true;
    }
    return ((bytes[static_cast<std::size_t>(index / 10)] >> (inByte - 1)) & 1) != 0;
}

} // namespace

std::int64_t MismatchedLine::Burst::end(std::int64_t bitTicks) const {
    return start + static_cast<std::int64_t>(bytes.size()) * 10 * bitTicks;
}

MismatchedLine::MismatchedLine(int senderBaud, int receiverBaud, Clock::duration joinWithin)
    : senderBit_(2 * std::int64_t{receiverBaud}), receiverBit_(2 * std::int64_t{senderBaud}),
      ticksPerSecond_(2 * std::int64_t{senderBaud} * receiverBaud),
      join_(ticksIn(joinWithin, ticksPerSecond_)),
      lastEnd_(std::numeric_limits<std::int64_t>::min() / 2) {}

std::int64_t MismatchedLine::tickOf(Clock::time_point t) const {
    return ticksIn(t - origin_, ticksPerSecond_);
}

Clock::time_point MismatchedLine::timeOf(std::int64_t tick) const {
    // Rounded up, so that the tick has come by then.
    return origin_ + std::chrono::ceil<Clock::duration>(durationOf(tick, ticksPerSecond_));
}

bool MismatchedLine::level(std::int64_t tick) const {
    for (const Burst& burst : bursts_) {
        if (tick < burst.start) {
            return true;
        }
        if (tick < burst.end(senderBit_)) {
            return bitOf(burst.bytes, (tick - burst.start) / senderBit_);
        }
    }
    return true; // idle
}

std::optional<std::int64_t> MismatchedLine::fallingEdgeFrom(std::int64_t tick,
                                                            std::int64_t until) const {
    for (const Burst& burst : bursts_) {
        const std::int64_t bits = static_cast<std::int64_t>(burst.bytes.size()) * 10;
        for (std::int64_t b = std::max<std::int64_t>(0, ceilDiv(tick - burst.start, senderBit_));
             b < bits; ++b) {
            const std::int64_t at = burst.start + b * senderBit_;
            if (at >= until) {
                return std::nullopt;
            }
            // Before a burst the line is idle or ends a stop bit: high.
            if ((b == 0 || bitOf(burst.bytes, b - 1)) && !bitOf(burst.bytes, b)) {
                return at;
            }
        }
    }
    return std::nullopt;
}

std::int64_t MismatchedLine::knownUntil(std::int64_t now) const {
    // Bytes handed over within the join time would still go right after the
    // last ones, so the line after them is settled only once that has passed.
    return now >= lastEnd_ + join_ ? now : lastEnd_;
}

ByteBuffer MismatchedLine::receive(std::int64_t known) {
    ByteBuffer received;
    waitingFor_.reset();
    while (true) {
        const auto edge = fallingEdgeFrom(searchFrom_, known);
        if (!edge) {
            searchFrom_ = std::max(searchFrom_, known);
            break;
        }
        const std::int64_t middle = *edge + receiverBit_ / 2;
        const std::int64_t stop = middle + 9 * receiverBit_;
        if (stop >= known) {
            searchFrom_ = *edge;
            waitingFor_ = stop;
            break;
        }
        // A start bit gone high again by its middle was a glitch.
        if (level(middle)) {
            searchFrom_ = middle;
            continue;
        }
        std::uint8_t value = 0;
        for (int k = 0; k < 8; ++k) {
            if (level(middle + (k + 1) * receiverBit_)) {
                value = static_cast<std::uint8_t>(value | (1u << k));
            }
        }
        received.push_back(value); // with a low stop bit too: a framing error
        searchFrom_ = stop;
    }
    while (!bursts_.empty() && bursts_.front().end(senderBit_) <= searchFrom_) {
        bursts_.pop_front();
    }
    return received;
}

ByteBuffer MismatchedLine::send(std::span<const std::uint8_t> bytes, Clock::time_point now) {
    if (senderBit_ == receiverBit_) {
        return ByteBuffer(bytes.begin(), bytes.end());
    }
    if (!started_) {
        origin_ = now;
        started_ = true;
    }
    const std::int64_t at = tickOf(now);
    if (!bytes.empty()) {
        Burst burst{at < lastEnd_ + join_ ? lastEnd_ : at, ByteBuffer(bytes.begin(), bytes.end())};
        lastEnd_ = burst.end(senderBit_);
        bursts_.push_back(std::move(burst));
    }
    return receive(knownUntil(at));
}

std::optional<Clock::time_point> MismatchedLine::nextWake() const {
    if (!waitingFor_) {
        return std::nullopt;
    }
    return timeOf(std::max(*waitingFor_ + 1, lastEnd_ + join_));
}

ByteBuffer receivedAtOtherRate(std::span<const std::uint8_t> sent, int senderBaud,
                               int receiverBaud) {
    if (senderBaud <= 0 || receiverBaud <= 0) {
        return ByteBuffer(sent.begin(), sent.end());
    }
    MismatchedLine line(senderBaud, receiverBaud, Clock::duration::zero());
    ByteBuffer received = line.send(sent, Clock::time_point{});
    while (const auto wake = line.nextWake()) {
        const ByteBuffer more = line.send({}, *wake);
        received.insert(received.end(), more.begin(), more.end());
    }
    return received;
}

} // namespace compass::sim
