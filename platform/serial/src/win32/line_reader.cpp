#include "platform/serial/line_reader.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>
#include <windows.h>

namespace compass {

namespace {

// What WaitForMultipleObjects wants for "until `deadline`".
DWORD millisecondsUntil(const std::optional<LineClock::time_point>& deadline) {
    if (!deadline) {
        return INFINITE;
    }
    const auto left = std::max<LineClock::duration>(*deadline - LineClock::now(), {});
    // Rounded up: a wait that ends before the deadline only comes round again.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<DWORD>(std::min<long long>(ms, 0x7fffffff));
}

// The errors of a read whose port went away (an adapter pulled out).
bool isGone(DWORD error) {
    switch (error) {
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_GEN_FAILURE:
    case ERROR_ACCESS_DENIED:
    case ERROR_BROKEN_PIPE:
    case ERROR_HANDLE_EOF:
    case ERROR_INVALID_HANDLE:
        return true;
    default:
        return false;
    }
}

} // namespace

LineReader::LineReader(platform::NativeHandle descriptor, int baud, Notify notify,
                       std::size_t queueLimit, std::size_t readBound, LineClock::duration tellEvery)
    : descriptor_(descriptor), notify_(std::move(notify)),
      queueLimit_(std::max<std::size_t>(queueLimit, 1)), readBound_(readBound),
      tellEvery_(tellEvery), baud_(baud) {
    // Auto-reset: one wake for any number of calls of wake() before it.
    wake_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wake_ == nullptr) {
        wake_ = platform::kNoHandle;
        throw std::runtime_error("line reader: no wake event");
    }
    thread_ = std::thread([this] { run(); });
}

LineReader::~LineReader() {
    stop();
    ::CloseHandle(wake_);
}

void LineReader::wake() {
    ::SetEvent(wake_);
}

// One overlapped read is under way at a time while there is room for its
// bytes. It waits for the first byte and ends a millisecond after the line
// pauses (the port's interval timeout), so the piece it brings is stamped
// when it completes, as the POSIX reader stamps a read, and the settler
// takes its first byte to have come its line time earlier. The thread waits
// on the read and the wake event together, until the read under way is due
// to settle or a note is due.
void LineReader::run() {
    ReadSettler settler(baud_, readBound_);
    std::array<std::uint8_t, 4096> chunk{};
    std::optional<LineFailure> failed;
    OVERLAPPED reading{};
    reading.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (reading.hEvent == nullptr) {
        const std::lock_guard lock(mutex_);
        failure_ = LineFailure::ReadError;
        failed = failure_;
        told_ = true;
    }
    if (failed && notify_) {
        notify_();
    }
    bool pending = false; // a read is under way
    LineClock::time_point lastTold = LineClock::now() - tellEvery_;
    bool untold = false;
    while (!stopping_ && !failed) {
        bool full = false;
        {
            const std::lock_guard lock(mutex_);
            full = ready_.size() >= queueLimit_;
        }
        if (!pending && !full) {
            ::ResetEvent(reading.hEvent);
            DWORD got = 0;
            if (::ReadFile(descriptor_, chunk.data(), static_cast<DWORD>(chunk.size()), &got,
                           &reading)) {
                // Done at once: the bytes were there already.
                ::SetEvent(reading.hEvent);
                pending = true;
            } else if (const DWORD error = ::GetLastError(); error == ERROR_IO_PENDING) {
                pending = true;
            } else {
                failed = isGone(error) ? LineFailure::HungUp : LineFailure::ReadError;
            }
        }
        std::optional<LineClock::time_point> timeoutAt;
        if (const auto deadline = settler.deadline(); deadline && !full) {
            timeoutAt = *deadline + kLateDelivery;
        }
        if (untold && (!timeoutAt || lastTold + tellEvery_ < *timeoutAt)) {
            timeoutAt = lastTold + tellEvery_;
        }
        const HANDLE waits[2] = {wake_, reading.hEvent};
        const DWORD woke = failed ? WAIT_TIMEOUT
                                  : ::WaitForMultipleObjects(pending ? 2 : 1, waits, FALSE,
                                                             millisecondsUntil(timeoutAt));
        if (woke == WAIT_OBJECT_0) {
            settler.setBaud(baud_);
        } else if (woke == WAIT_OBJECT_0 + 1) {
            DWORD got = 0;
            const bool done = ::GetOverlappedResult(descriptor_, &reading, &got, FALSE) != 0;
            const DWORD error = done ? ERROR_SUCCESS : ::GetLastError();
            const LineClock::time_point at = LineClock::now();
            pending = false;
            if (done && got > 0) {
                settler.arrive(std::span(chunk.data(), got), at);
            } else if (!done && error != ERROR_OPERATION_ABORTED) {
                failed = isGone(error) ? LineFailure::HungUp : LineFailure::ReadError;
            } else if (done) {
                // Nothing came (a driver that ends reads on its own): wait a
                // little before the next one rather than spin.
                ::WaitForSingleObject(wake_, 1);
            }
        } else if (woke == WAIT_FAILED) {
            failed = LineFailure::ReadError;
        }
        if (const LineClock::time_point now = LineClock::now();
            !full && settler.deadline() && now >= *settler.deadline() + kLateDelivery) {
            settler.settle(now);
        }
        if (failed) {
            settler.flush();
        }
        publish(settler);
        if (failed) {
            const std::lock_guard lock(mutex_);
            failure_ = failed;
        }
        untold = tellWhenDue(LineClock::now(), lastTold);
    }
    if (pending) {
        ::CancelIoEx(descriptor_, &reading);
        DWORD got = 0;
        ::GetOverlappedResult(descriptor_, &reading, &got, TRUE);
    }
    if (reading.hEvent != nullptr) {
        ::CloseHandle(reading.hEvent);
    }
}

} // namespace compass
