/*
 * Wakes in the Qt event loop when an end signal arrives and passes each waiting signal to the
 * callback.
 */
#include "console_common/event_loop/end_signal_notifier.h"

#include <utility>

namespace compass {

EndSignalNotifier::EndSignalNotifier(const EndSignals& endSignals,
                                     std::function<void(int signal)> onSignal) {
    if (!endSignals.watching()) {
        return;
    }
#ifdef _WIN32
    notifier_.emplace(endSignals.descriptor());
#else
    notifier_.emplace(endSignals.descriptor(), QSocketNotifier::Read);
#endif
    // The lambda holds endSignals by reference, so it must outlive this notifier.
    QObject::connect(&*notifier_, &Notifier::activated, &*notifier_,
                     [&endSignals, onSignal = std::move(onSignal)] {
                         // Several signals may be waiting at one activation, so take() runs until
                         // empty.
                         while (const auto signal = endSignals.take()) {
                             onSignal(*signal);
                         }
                     });
}

} // namespace compass
