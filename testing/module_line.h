#pragma once

#include "fake_link.h"
#include "link/line_read.h"
#include "link/line_settings.h"
#include "link/read_settler.h"
#include "sim/baud_mismatch.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace compass::testing {

// A module's line as the console's port reads it, on a clock the test moves
// on: each burst the module sends (a frame of the simulator's) goes through
// the simulator's own mismatch to a UART at the port's rate, and what it
// reads is cut into reads as the console's line reader cuts them, by the
// pauses between bytes. Minutes of the line take a fraction of a second.
class ModuleLine final : public FakeLink {
public:
    // `burst` gives the module's next burst; it goes out every `every`, at
    // `moduleBaud` (0: the bytes reach the port as they are, at any rate).
    ModuleLine(std::function<ByteBuffer()> burst, int moduleBaud, std::chrono::milliseconds every)
        : burst_(std::move(burst)), moduleBaud_(moduleBaud), every_(every) {}

    LineClock::time_point now() const { return now_; }

    // The clock moves on by `step`, a millisecond at a time; each read ends
    // as its pause comes.
    void advance(LineClock::duration step) {
        const LineClock::time_point until = now_ + step;
        while (now_ + kTick <= until) {
            now_ += kTick;
            ByteBuffer sent;
            if (now_ >= nextBurst_) {
                sent = burst_();
                nextBurst_ += every_;
            }
            if (!isOpen()) {
                continue;
            }
            if (!settler_) {
                // Opened, or at a new rate: the receiver starts afresh.
                settler_.emplace(settings().baud);
                if (moduleBaud_ > 0) {
                    mismatch_.emplace(moduleBaud_, settings().baud, LineClock::duration::zero());
                }
            }
            const ByteBuffer read = mismatch_ ? mismatch_->send(sent, now_) : sent;
            if (!read.empty()) {
                settler_->arrive(read, now_);
            }
            settler_->settle(now_);
            for (LineRead& finished : settler_->takeFinished()) {
                // The console may reopen the port from its handlers.
                feedAt(finished.bytes, finished.lastArrival);
            }
        }
    }

    OpenResult open(std::int16_t portNumber) override {
        restart();
        return FakeLink::open(portNumber);
    }
    void setSettings(const LineSettings& settings) override {
        restart();
        FakeLink::setSettings(settings);
    }

private:
    static constexpr LineClock::duration kTick = std::chrono::milliseconds(1);

    void restart() {
        settler_.reset();
        mismatch_.reset();
    }

    std::function<ByteBuffer()> burst_;
    int moduleBaud_;
    LineClock::duration every_;
    LineClock::time_point now_ = LineClock::time_point{} + std::chrono::hours(1);
    LineClock::time_point nextBurst_ = now_;
    std::optional<ReadSettler> settler_;
    std::optional<sim::MismatchedLine> mismatch_;
};

// How often a simulated module sends at `baud`: its frame rate, or as often
// as the line carries a frame of `frameLength` and a pause.
inline std::chrono::milliseconds frameInterval(int baud, int frameLength, double fps) {
    const double lineMs = frameLength * 10 * 1000.0 / baud * 1.25;
    return std::chrono::milliseconds(static_cast<long long>(std::max(1000.0 / fps, lineMs)) + 1);
}

} // namespace compass::testing
