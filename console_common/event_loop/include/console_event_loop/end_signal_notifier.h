#pragma once

#include "console_common/end_signals.h"

#include <QSocketNotifier>
#include <functional>
#include <optional>

namespace compass {

// Hands each end signal to `onSignal` from the Qt event loop, so the ending
// runs where every other event runs.
class EndSignalNotifier {
public:
    EndSignalNotifier(const EndSignals& endSignals, std::function<void(int signal)> onSignal);
    EndSignalNotifier(const EndSignalNotifier&) = delete;
    EndSignalNotifier& operator=(const EndSignalNotifier&) = delete;

private:
    std::optional<QSocketNotifier> notifier_; // none when the signals are not watched
};

} // namespace compass
