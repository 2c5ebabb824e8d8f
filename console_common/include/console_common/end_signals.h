#pragma once

#include <optional>
#include <string>

namespace compass {

// SIGTERM, SIGHUP and SIGINT, the ways a Linux desktop and a terminal shut a
// program, end every program of the family through its own loop: a handler
// only writes a record to a pipe, and the loop that polls `descriptor()`
// takes it and ends as its own design says, with its files whole. The records
// are `signalfd_siginfo`s, one per signal, as signalfd gives them, so a loop
// written for signalfd reads them unchanged; unlike a signalfd the handler
// catches the signal in whichever thread it lands, however many threads were
// started before.
class EndSignals {
public:
    enum class Afterwards {
        // Every later signal is taken the same way (the recorder, the
        // simulator: a second signal while they end changes nothing).
        KeepCatching,
        // The first one restores the default actions, so a second one ends a
        // program whose loop is stuck (the windows).
        DefaultAction,
    };

    // One instance per program: a handler reaches only what is static.
    explicit EndSignals(Afterwards afterwards);
    ~EndSignals(); // the default actions again
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    bool watching() const { return readEnd_ >= 0; }
    // Readable once a signal has come.
    int descriptor() const { return readEnd_; }
    // The signal that came, or nothing when none is waiting.
    std::optional<int> take() const;

private:
    int readEnd_ = -1;
};

// "SIGTERM", "SIGHUP", "SIGINT", or "signal N" for any other.
std::string signalName(int signal);

} // namespace compass
