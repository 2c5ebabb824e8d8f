#pragma once

#include "link/line_read.h"
#include "link/line_settings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace compass {

// What one read at the rate being tried was, as its protocol judges it.
enum class ReadVerdict {
    PlausibleFrame, // a good frame whose reading a module can send
    Other,          // a rejected read, or a frame no module sends
};

// What the caller does next.
struct BaudStep {
    enum class Kind {
        Listen,   // close the port and open it at `baud`, sending nothing
        Found,    // the module sends at `baud`; keep the port open at it
        NotFound, // no rate gave frames; go back to `baud`, the rate searched from
    };
    Kind kind = Kind::Listen;
    int baud = 0;

    friend bool operator==(const BaudStep&, const BaudStep&) = default;
};

// The search for the rate a module sends at, by listening only: each rate of
// the list from the fastest down is listened to for up to kListen, and the
// first at which kFramesInARow plausible frames come one after the other is
// the module's. At a wrong rate a read now and then passes a frame's length
// and checksum, but three plausible ones in a row do not come. The caller
// opens the port, judges the reads and tells the time, so the search runs
// on a clock a test scripts; it sends nothing and opens nothing itself.
class BaudSearch {
public:
    static constexpr LineClock::duration kListen = std::chrono::milliseconds(1500);
    static constexpr int kFramesInARow = 3;

    // `rates` in any order; they are tried from the fastest down.
    explicit BaudSearch(std::span<const int> rates = kBaudRates);

    // Starts from the line's rate `fromBaud` at `now`: the first rate to listen at.
    BaudStep start(int fromBaud, LineClock::time_point now);
    // A read that arrived at `arrival`; reads from before the current rate's
    // listening began (bytes of the rate before) and after its time was up
    // count for nothing. Found after the last frame of a run.
    std::optional<BaudStep> heard(ReadVerdict verdict, LineClock::time_point arrival);
    // The time at `now`: the next rate to listen at once this one's time is
    // up, or NotFound after the slowest.
    std::optional<BaudStep> tick(LineClock::time_point now);
    // Stopped by hand: the rate searched from, to go back to.
    int stop();

    bool running() const { return running_; }
    // The rate listened at while running.
    int listeningAt() const { return rates_[at_]; }
    int fromBaud() const { return from_; }
    // Plausible frames in a row at the current rate; at Found, the run that found it.
    int framesInARow() const { return inARow_; }
    // Reads heard since start, at every rate: none means the module sent nothing.
    std::uint64_t readsHeard() const { return reads_; }

private:
    BaudStep listenAt(std::size_t index, LineClock::time_point now);

    std::vector<int> rates_; // fastest first
    std::size_t at_ = 0;
    int from_ = 0;
    LineClock::time_point listenSince_{};
    int inARow_ = 0;
    std::uint64_t reads_ = 0;
    bool running_ = false;
};

} // namespace compass
