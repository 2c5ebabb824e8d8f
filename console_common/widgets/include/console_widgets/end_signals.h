#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace compass {

// SIGTERM, SIGHUP and SIGINT, the ways a Linux desktop and a terminal shut a
// program, end a console as closing its window does: the first of them calls
// the handler from the event loop, so the ending runs where every other event
// runs. From then on the three signals take their default action again, so a
// second one ends a program whose event loop is stuck.
class EndSignals {
public:
    // Calls `onSignal` from the event loop when the first signal arrives.
    // One instance per program.
    explicit EndSignals(std::function<void()> onSignal);
    ~EndSignals(); // the default actions again
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    bool watching() const { return notifier_ != nullptr; }

private:
    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onSignal_;
};

} // namespace compass
