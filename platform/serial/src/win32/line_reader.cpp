#include "platform/serial/line_reader.h"

#include "line_looks.h"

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

// How long a read of bytes the port said it held may take before it is
// given up: far longer than any driver takes to hand them over.
constexpr DWORD kStuckRead = 100;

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

// Waits on the line with an overlapped read of one byte, which ends with
// the first byte after a pause, then reads what came with it, as the POSIX
// reader reads what woke it; while bytes come, it looks at the line. Such a
// read ends late by a varying time, and the system's timer makes the looks
// late too, most of all under Wine: the pieces are timed by the looks alone
// (LineLooks::Timing::ByLooks), so that neither is taken for a pause. A read
// that waits for the port to see a pause of its own (an interval timeout)
// would end at a time of the port's choosing.
void LineReader::run() {
    // Looks half a quiet interval apart need the system's timer at its
    // finest; Windows ticks every 15.6 ms otherwise.
    const bool fineTimer = ::timeBeginPeriod(1) == TIMERR_NOERROR;
    ReadSettler settler(baud_, readBound_);
    LineLooks looks(settler, kLateDelivery, LineLooks::Timing::ByLooks);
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
    // What waits in the port now, read without waiting for more: the count
    // the port holds, which a read of that many ends with at once. `looked`:
    // when the port was asked, the time of what it held.
    const auto readWaiting = [&](std::span<std::uint8_t> into,
                                 LineClock::time_point& looked) -> std::optional<DWORD> {
        COMSTAT held{};
        DWORD errors = 0;
        looked = LineClock::now();
        if (!::ClearCommError(descriptor_, &errors, &held)) {
            const DWORD error = ::GetLastError();
            failed = isGone(error) ? LineFailure::HungUp : LineFailure::ReadError;
            return std::nullopt;
        }
        const DWORD count = std::min<DWORD>(held.cbInQue, static_cast<DWORD>(into.size()));
        if (count == 0) {
            return 0;
        }
        ::ResetEvent(reading.hEvent);
        DWORD got = 0;
        if (::ReadFile(descriptor_, into.data(), count, &got, &reading)) {
            return got;
        }
        if (const DWORD error = ::GetLastError(); error != ERROR_IO_PENDING) {
            failed = isGone(error) ? LineFailure::HungUp : LineFailure::ReadError;
            return std::nullopt;
        }
        // A driver that counted bytes it does not hand over: what it gives.
        if (::WaitForSingleObject(reading.hEvent, kStuckRead) != WAIT_OBJECT_0) {
            ::CancelIoEx(descriptor_, &reading);
        }
        ::GetOverlappedResult(descriptor_, &reading, &got, TRUE);
        return got;
    };
    bool waiting = false; // the read of one byte is under way
    LineClock::time_point lastTold = LineClock::now() - tellEvery_;
    bool untold = false;
    while (!stopping_ && !failed) {
        const bool full = queueFull();
        looks.beginRound(full);
        if (!looks.looking() && !full && !waiting) {
            ::ResetEvent(reading.hEvent);
            DWORD got = 0;
            if (::ReadFile(descriptor_, chunk.data(), 1, &got, &reading)) {
                // Done at once: the byte was there already.
                ::SetEvent(reading.hEvent);
                waiting = true;
            } else if (const DWORD error = ::GetLastError(); error == ERROR_IO_PENDING) {
                waiting = true;
            } else {
                failed = isGone(error) ? LineFailure::HungUp : LineFailure::ReadError;
            }
        }
        const HANDLE waits[2] = {wake_, reading.hEvent};
        const DWORD woke =
            failed
                ? WAIT_TIMEOUT
                : ::WaitForMultipleObjects(waiting ? 2 : 1, waits, FALSE,
                                           millisecondsUntil(waitUntil(looks, untold, lastTold)));
        if (woke == WAIT_OBJECT_0) {
            settler.setBaud(baud_);
        } else if (woke == WAIT_FAILED) {
            failed = LineFailure::ReadError;
        }
        if (woke == WAIT_OBJECT_0 + 1) {
            DWORD got = 0;
            const bool done = ::GetOverlappedResult(descriptor_, &reading, &got, FALSE) != 0;
            const DWORD error = done ? ERROR_SUCCESS : ::GetLastError();
            waiting = false;
            if (done && got > 0) {
                LineClock::time_point at;
                const auto more = readWaiting(std::span(chunk).subspan(1), at);
                looks.found(std::span(chunk.data(), 1 + more.value_or(0)), at);
            } else if (!done && error != ERROR_OPERATION_ABORTED) {
                failed = isGone(error) ? LineFailure::HungUp : LineFailure::ReadError;
            } else if (done) {
                // Nothing came (a driver that ends reads on its own): wait a
                // little before the next one rather than spin.
                ::WaitForSingleObject(wake_, 1);
            }
        } else if (!failed && looks.lookDue(LineClock::now())) {
            LineClock::time_point at;
            const auto got = readWaiting(chunk, at);
            if (got && *got > 0) {
                looks.found(std::span(chunk.data(), *got), at);
            } else if (got) {
                looks.foundNothing(at);
            }
        }
        untold = endRound(settler, looks, failed, lastTold);
    }
    if (waiting) {
        ::CancelIoEx(descriptor_, &reading);
        DWORD got = 0;
        ::GetOverlappedResult(descriptor_, &reading, &got, TRUE);
    }
    if (reading.hEvent != nullptr) {
        ::CloseHandle(reading.hEvent);
    }
    if (fineTimer) {
        ::timeEndPeriod(1);
    }
}

} // namespace compass
