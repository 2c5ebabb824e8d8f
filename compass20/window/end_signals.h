#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace compass {

// SIGTERM, SIGHUP and SIGINT, the ways a Linux desktop and a terminal shut a
// program, end compass20 as closing its window does, so that the exit runs.
// The signals are taken from a signalfd in the event loop, not by a handler.
class EndSignals {
public:
    // Blocks the three signals in the calling thread and every thread it starts
    // later; call first thing in main, before Qt starts any thread.
    static bool blockInThisThread();

    // Calls `onSignal` from the event loop for each signal that arrives.
    explicit EndSignals(std::function<void()> onSignal);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    bool watching() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onSignal_;
};

} // namespace compass
