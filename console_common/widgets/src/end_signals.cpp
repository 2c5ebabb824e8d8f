#include "console_widgets/end_signals.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace compass {

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGHUP, SIGINT};

// A signal handler reaches nothing but what is static; this one holds only
// the pipe that wakes the event loop.
std::atomic<int> wakeWriteEnd{-1};

void setAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    // Restarted, so that a read or write the signal lands in goes on.
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

// Only async-signal-safe calls: the next end signal takes its default action,
// and one byte tells the event loop.
void onEndSignal(int) {
    const int savedErrno = errno;
    setAction(SIG_DFL);
    const int fd = wakeWriteEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

EndSignals::EndSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd_ = ends[0];
    wakeWriteEnd.store(ends[1]);
    // Signals blocked before (by an older start-up) would never reach the handler.
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndSignals) {
        sigaddset(&set, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);

    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        char bytes[16];
        bool arrived = false;
        while (::read(readEnd_, bytes, sizeof bytes) > 0) {
            arrived = true;
        }
        if (arrived && onSignal_) {
            onSignal_();
        }
    });
    setAction(onEndSignal);
}

EndSignals::~EndSignals() {
    setAction(SIG_DFL);
    notifier_.reset();
    const int writeEnd = wakeWriteEnd.exchange(-1);
    if (writeEnd >= 0) {
        ::close(writeEnd);
    }
    if (readEnd_ >= 0) {
        ::close(readEnd_);
    }
}

} // namespace compass
