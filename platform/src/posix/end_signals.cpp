#include "platform/end_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace compass {

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGHUP, SIGINT};

// A signal handler reaches nothing but what is static: the pipe's write end
// and whether the first signal gives the default actions back.
std::atomic<int> wakeWriteEnd{-1};
std::atomic<bool> defaultAfterFirst{false};

void onEndSignal(int signal, siginfo_t* info, void*);

void setActions(bool caught) {
    struct sigaction action {};
    if (caught) {
        action.sa_sigaction = onEndSignal;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = SIG_DFL;
    }
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    // Restarted, so that a read or write the signal lands in goes on.
    action.sa_flags |= SA_RESTART;
    for (const int signal : kEndSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

// Only async-signal-safe calls.
void onEndSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (defaultAfterFirst.load()) {
        setActions(false);
    }
    const int fd = wakeWriteEnd.load();
    if (fd >= 0) {
        signalfd_siginfo record{};
        record.ssi_signo = static_cast<std::uint32_t>(signal);
        if (info != nullptr) {
            record.ssi_code = info->si_code;
            record.ssi_pid = static_cast<std::uint32_t>(info->si_pid);
            record.ssi_uid = static_cast<std::uint32_t>(info->si_uid);
        }
        // Smaller than PIPE_BUF, so written whole or not at all.
        [[maybe_unused]] const ssize_t n = ::write(fd, &record, sizeof record);
    }
    errno = savedErrno;
}

} // namespace

EndSignals::EndSignals(Afterwards afterwards) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd_ = ends[0];
    wakeWriteEnd.store(ends[1]);
    defaultAfterFirst.store(afterwards == Afterwards::DefaultAction);
    // Signals blocked before (by an older start-up) would never reach the handler.
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndSignals) {
        sigaddset(&set, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    setActions(true);
}

EndSignals::~EndSignals() {
    setActions(false);
    const int writeEnd = wakeWriteEnd.exchange(-1);
    if (writeEnd >= 0) {
        ::close(writeEnd);
    }
    if (readEnd_ >= 0) {
        ::close(readEnd_);
    }
}

std::optional<int> EndSignals::take() const {
    signalfd_siginfo record{};
    if (readEnd_ < 0 || ::read(readEnd_, &record, sizeof record) != sizeof record) {
        return std::nullopt;
    }
    return static_cast<int>(record.ssi_signo);
}

std::string signalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    default:
        return "signal " + std::to_string(signal);
    }
}

} // namespace compass
