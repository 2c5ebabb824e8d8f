#include "platform/end_signals.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <windows.h>

namespace compass {

namespace {

// The POSIX numbers, so that the programs name and count them alike.
constexpr int kHangUp = 1;
constexpr int kInterrupt = 2;
constexpr int kTerminate = 15;
// The system ends the process this long after a close, logoff or shutdown
// handler returns or waits; the loop is given nearly all of it.
constexpr DWORD kEndingGrace = 4500;

// The console's handler runs on a thread of its own that the system starts,
// and reaches only what is static: the queue of signals, the event that
// tells the loop, and the event that tells the handler the loop has ended.
std::mutex queueMutex;
std::deque<int> waiting;
std::atomic<HANDLE> arrived{nullptr};
std::atomic<HANDLE> ended{nullptr};
std::atomic<bool> defaultAfterFirst{false};

BOOL WINAPI onControl(DWORD control);

void setHandler(bool caught) {
    ::SetConsoleCtrlHandler(onControl, caught ? TRUE : FALSE);
}

BOOL WINAPI onControl(DWORD control) {
    int signal = kInterrupt;
    bool ending = false;
    switch (control) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        break;
    case CTRL_CLOSE_EVENT:
        signal = kHangUp;
        ending = true;
        break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        signal = kTerminate;
        ending = true;
        break;
    default:
        return FALSE;
    }
    const HANDLE event = arrived.load();
    if (event == nullptr) {
        return FALSE;
    }
    if (defaultAfterFirst.load()) {
        setHandler(false);
    }
    {
        const std::lock_guard lock(queueMutex);
        waiting.push_back(signal);
    }
    ::SetEvent(event);
    // Returning lets the system end the process at once: wait for the loop
    // to finish its files first.
    if (ending) {
        if (const HANDLE done = ended.load(); done != nullptr) {
            ::WaitForSingleObject(done, kEndingGrace);
        }
    }
    return TRUE;
}

} // namespace

EndSignals::EndSignals(Afterwards afterwards) {
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr || done == nullptr) {
        if (event != nullptr) {
            ::CloseHandle(event);
        }
        if (done != nullptr) {
            ::CloseHandle(done);
        }
        return;
    }
    readEnd_ = event;
    arrived.store(event);
    ended.store(done);
    defaultAfterFirst.store(afterwards == Afterwards::DefaultAction);
    setHandler(true);
}

EndSignals::~EndSignals() {
    if (readEnd_ == platform::kNoHandle) {
        return;
    }
    setHandler(false);
    arrived.store(nullptr);
    if (const HANDLE done = ended.exchange(nullptr); done != nullptr) {
        ::SetEvent(done); // a waiting handler lets the system end the process now
        // Left open: a handler may still wait on it, and the process ends soon.
    }
    {
        const std::lock_guard lock(queueMutex);
        waiting.clear();
    }
    ::CloseHandle(readEnd_);
}

std::optional<int> EndSignals::take() const {
    if (readEnd_ == platform::kNoHandle) {
        return std::nullopt;
    }
    const std::lock_guard lock(queueMutex);
    if (waiting.empty()) {
        ::ResetEvent(readEnd_);
        return std::nullopt;
    }
    const int signal = waiting.front();
    waiting.pop_front();
    if (waiting.empty()) {
        ::ResetEvent(readEnd_);
    }
    return signal;
}

std::string signalName(int signal) {
    switch (signal) {
    case kTerminate:
        return "SIGTERM";
    case kHangUp:
        return "SIGHUP";
    case kInterrupt:
        return "SIGINT";
    default:
        return "signal " + std::to_string(signal);
    }
}

} // namespace compass
