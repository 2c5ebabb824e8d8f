#include "platform/serial/line_reader.h"

#include "line_looks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace compass {

namespace {

// What ppoll wants for "until `deadline`"; null for "until something happens".
const timespec* timeoutUntil(const std::optional<LineClock::time_point>& deadline,
                             timespec& storage) {
    if (!deadline) {
        return nullptr;
    }
    const auto left = std::max<LineClock::duration>(*deadline - LineClock::now(), {});
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    storage.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    storage.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return &storage;
}

// How long the calling thread has waited for a processor since it began, in
// the system's scheduler statistics (of the thread that opened `schedstat`);
// empty where the system keeps none.
std::optional<LineClock::duration> runQueueWait(int schedstat) {
    if (schedstat < 0) {
        return std::nullopt;
    }
    std::array<char, 96> text{};
    const ssize_t n = ::pread(schedstat, text.data(), text.size() - 1, 0);
    if (n <= 0) {
        return std::nullopt;
    }
    // "<time on a processor> <time waiting for one> <time slices>", in ns
    const char* end = text.data() + n;
    const char* at = std::find(static_cast<const char*>(text.data()), end, ' ');
    long long waited = 0;
    if (at == end || std::from_chars(at + 1, end, waited).ec != std::errc()) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds(waited);
}

} // namespace

LineReader::LineReader(platform::NativeHandle descriptor, int baud, Notify notify,
                       std::size_t queueLimit, std::size_t readBound, LineClock::duration tellEvery)
    : descriptor_(descriptor), notify_(std::move(notify)),
      queueLimit_(std::max<std::size_t>(queueLimit, 1)), readBound_(readBound),
      tellEvery_(tellEvery), baud_(baud) {
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) {
        throw std::runtime_error("line reader: no eventfd");
    }
    thread_ = std::thread([this] { run(); });
}

LineReader::~LineReader() {
    stop();
    ::close(wake_);
}

void LineReader::wake() {
    const std::uint64_t one = 1;
    // Only fails when the counter is near overflow, and then a wake is pending anyway.
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void LineReader::run() {
    // Named, so that a profile or the system's task list shows it apart.
    ::pthread_setname_np(::pthread_self(), "line reader");
    ReadSettler settler(baud_, readBound_);
    std::array<std::uint8_t, 4096> chunk{};
    std::optional<LineFailure> failed;
    // On a busy machine the reader, woken by the first byte of a piece, may
    // wait for a processor before it reads; that wait tells how long before
    // the read the piece began.
    const int schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    LineLooks looks(settler, kLateDelivery);
    LineClock::time_point lastTold = LineClock::now() - tellEvery_;
    bool untold = false; // reads wait for their note until tellEvery_ has passed
    while (!stopping_ && !failed) {
        const bool full = queueFull();
        looks.beginRound(full);
        const bool looking = looks.looking();
        timespec storage{};
        const timespec* timeout = timeoutUntil(waitUntil(looks, untold, lastTold), storage);
        std::array<pollfd, 2> fds{
            {{wake_, POLLIN, 0}, {descriptor_, static_cast<short>(full ? 0 : POLLIN), 0}}};
        // Only a piece that would end the read under way needs the wait.
        const auto waitBefore =
            !looking && settler.pendingBytes() > 0 ? runQueueWait(schedstat) : std::nullopt;
        if (::ppoll(fds.data(), looking ? 1 : 2, timeout, nullptr) < 0 && errno != EINTR) {
            failed = LineFailure::ReadError;
            break;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
            settler.setBaud(baud_);
        }
        const bool lookDue = looks.lookDue(LineClock::now());
        const short seen = fds[1].revents;
        if (looking && !lookDue) {
            // Woken for a new rate, to stop or to tell: the look is still to come.
        } else if (lookDue || (seen & POLLIN)) {
            // A look reads at once, without asking the line first: what is
            // not there reads as nothing (a line that hung up then shows
            // when the reader waits on it again).
            const ssize_t n = ::read(descriptor_, chunk.data(), chunk.size());
            const int error = errno;
            const LineClock::time_point at = LineClock::now();
            // Only a wake by the line itself: another one (a new rate, room
            // in the queue) may have come before the bytes did.
            LineClock::duration waited{};
            if (n > 0 && waitBefore && !(fds[0].revents & POLLIN) &&
                settler.startsRead(static_cast<std::size_t>(n), at)) {
                if (const auto waitAfter = runQueueWait(schedstat)) {
                    waited = *waitAfter - *waitBefore;
                }
            }
            if (n > 0) {
                looks.found(std::span(chunk.data(), static_cast<std::size_t>(n)), at, waited);
            } else if (looking && (n == 0 || error == EAGAIN || error == EINTR)) {
                looks.foundNothing(at); // the line has paused: wait on it again
            } else if (n == 0) {
                failed = LineFailure::HungUp; // a hung-up terminal reads as the end
            } else if (error == EIO) {
                failed = LineFailure::HungUp;
            } else if (error != EAGAIN && error != EINTR) {
                failed = LineFailure::ReadError;
            }
        } else if (seen & POLLHUP) {
            failed = LineFailure::HungUp;
        } else if (seen & (POLLERR | POLLNVAL)) {
            failed = LineFailure::ReadError;
        }
        untold = endRound(settler, looks, failed, lastTold);
    }
    if (schedstat >= 0) {
        ::close(schedstat);
    }
}

} // namespace compass
