/*
 * Turns termination signals into a callback on the Qt event loop: the signals are blocked,
 * collected by a signalfd and read when its notifier fires.
 */
#include "end_signals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>
#include <utility>

namespace compass {

namespace {

sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

bool EndSignals::blockInThisThread() {
    // A signal left unblocked would take its default action and end the process before the
    // signalfd delivered it.
    const sigset_t set = endSignalSet();
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

EndSignals::EndSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    const sigset_t set = endSignalSet();
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        signalfd_siginfo info{};
        bool arrived = false;
        // Reads until the descriptor is empty, so signals that arrive together cause one callback.
        while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            arrived = true;
        }
        if (arrived && onSignal_) {
            onSignal_();
        }
    });
}

EndSignals::~EndSignals() {
    // The notifier must go before the descriptor it watches is closed.
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace compass
