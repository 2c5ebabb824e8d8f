#pragma once

#include "platform/end_signals.h"

#include <functional>
#include <optional>
#ifdef _WIN32
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

namespace compass {

// Hands each end signal to `onSignal` from the Qt event loop, so the ending
// runs where every other event runs.
class EndSignalNotifier {
public:
    EndSignalNotifier(const EndSignals& endSignals, std::function<void(int signal)> onSignal);
    EndSignalNotifier(const EndSignalNotifier&) = delete;
    EndSignalNotifier& operator=(const EndSignalNotifier&) = delete;

private:
    // On Windows the signals set an event; elsewhere they make a pipe readable.
#ifdef _WIN32
    using Notifier = QWinEventNotifier;
#else
    using Notifier = QSocketNotifier;
#endif
    std::optional<Notifier> notifier_; // none when the signals are not watched
};

} // namespace compass
