#pragma once

#include "console_common/bytes.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

namespace compass::sim {

using Clock = std::chrono::steady_clock;

// A console's UART set to `receiverBaud` on the line of a module that sends
// at `senderBaud` (8 data bits, no parity, 1 stop bit). A pseudo-terminal
// ignores both rates, so the module's bytes pass through this before they go
// out: at equal rates unchanged, at others turned into other bytes, more or
// fewer of them, as a real receiver would read them.
//
// The receiver waits for a falling edge, checks the start bit at its middle,
// samples each data bit at the middle of its own bit time and wants the stop
// bit high. A byte whose stop bit is low is a framing error; the console's
// port, set up without input checks, passes it on as sampled (a long low
// stretch, a break, reads as 0). The receiver looks for the next start bit
// from the middle of the stop bit.
class MismatchedLine {
public:
    // Bytes handed over less than `joinWithin` after the line went quiet
    // follow the ones before without a gap: a module sends a frame's bytes
    // back to back, however late the loop that hands them over wakes.
    // Both rates above 0.
    MismatchedLine(int senderBaud, int receiverBaud, Clock::duration joinWithin);

    // The module puts `bytes` on the line at `now` (after what it sent
    // before); gives what the receiver has finished reading by then.
    ByteBuffer send(std::span<const std::uint8_t> bytes, Clock::time_point now);
    // When the receiver can finish the byte it is reading: send() with no
    // bytes then gives it. Empty while it waits for a start bit.
    std::optional<Clock::time_point> nextWake() const;

private:
    // Time runs in ticks of 1 / (2 × senderBaud × receiverBaud) seconds, so
    // that both bit times and their halves are whole numbers of ticks.
    struct Burst {
        std::int64_t start; // tick of the first start bit
        ByteBuffer bytes;
        std::int64_t end(std::int64_t bitTicks) const;
    };

    std::int64_t tickOf(Clock::time_point t) const;
    Clock::time_point timeOf(std::int64_t tick) const;
    bool level(std::int64_t tick) const;
    std::optional<std::int64_t> fallingEdgeFrom(std::int64_t tick, std::int64_t until) const;
    // The tick up to which the line's level is settled.
    std::int64_t knownUntil(std::int64_t now) const;
    ByteBuffer receive(std::int64_t known);

    std::int64_t senderBit_;   // ticks
    std::int64_t receiverBit_; // ticks
    std::int64_t ticksPerSecond_;
    std::int64_t join_;    // ticks
    std::int64_t lastEnd_; // tick the line goes quiet after what was sent
    Clock::time_point origin_{};
    bool started_ = false;
    std::deque<Burst> bursts_;
    std::int64_t searchFrom_ = 0;
    // The tick the byte being read needs settled before it is done.
    std::optional<std::int64_t> waitingFor_;
};

// What the receiver reads of `sent`, sent back to back on an idle line.
ByteBuffer receivedAtOtherRate(std::span<const std::uint8_t> sent, int senderBaud,
                               int receiverBaud);

} // namespace compass::sim
