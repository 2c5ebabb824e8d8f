#pragma once

#include "platform/native_handle.h"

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
//
// On Windows the console's Ctrl+C, Ctrl+Break, its close and the user's
// logoff or the system's shutdown stand for SIGINT, SIGINT, SIGHUP and
// SIGTERM: the handler queues the signal and sets an event, which is what
// `descriptor()` is there.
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

    bool watching() const { return readEnd_ != platform::kNoHandle; }
    // Readable (POSIX) or set (Windows) once a signal has come.
    platform::NativeHandle descriptor() const { return readEnd_; }
    // The signal that came, or nothing when none is waiting.
    std::optional<int> take() const;

private:
    platform::NativeHandle readEnd_ = platform::kNoHandle;
};

// "SIGTERM", "SIGHUP", "SIGINT", or "signal N" for any other.
std::string signalName(int signal);

} // namespace compass
