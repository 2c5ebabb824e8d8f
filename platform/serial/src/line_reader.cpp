/*
 * Passes finished reads from the reader's thread to the consumer through ready_, which mutex_
 * guards together with told_ and failure_. A round ends the read under way if due, publishes what
 * is finished and then tells the consumer once; take() empties the queue and clears told_, which
 * allows the next note. stop and setBaud set an atomic first and wake the thread after, so that
 * the woken round sees the new value.
 */
#include "platform/serial/line_reader.h"

#include "line_looks.h"

#include <utility>

// What the line reader does alike on every system; waiting on the line and
// reading it (run, wake) are each system's own (posix/, win32/).
namespace compass {

void LineReader::stop() {
    if (!thread_.joinable()) {
        return;
    }
    stopping_ = true;
    wake();
    // Joining rules out a call from notify_, which runs on the thread being joined.
    thread_.join();
}

void LineReader::setBaud(int baud) {
    baud_ = baud;
    wake();
}

std::deque<LineRead> LineReader::take() {
    std::deque<LineRead> reads;
    bool wasFull = false;
    {
        const std::lock_guard lock(mutex_);
        wasFull = ready_.size() >= queueLimit_;
        reads.swap(ready_);
        told_ = false;
    }
    if (wasFull) {
        wake(); // the reader waits for room before it reads on
    }
    return reads;
}

std::optional<LineFailure> LineReader::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

bool LineReader::queueFull() const {
    const std::lock_guard lock(mutex_);
    return ready_.size() >= queueLimit_;
}

bool LineReader::endRound(ReadSettler& settler, LineLooks& looks, std::optional<LineFailure> failed,
                          LineClock::time_point& lastTold) {
    looks.settleWhenDue(LineClock::now());
    if (failed) {
        settler.flush();
    }
    publish(settler);
    // Kept only after publish, so that a consumer who sees the failure finds the last read already
    // queued.
    if (failed) {
        const std::lock_guard lock(mutex_);
        failure_ = failed;
    }
    return tellWhenDue(LineClock::now(), lastTold);
}

void LineReader::publish(ReadSettler& settler) {
    if (!settler.hasFinished()) {
        return;
    }
    std::deque<LineRead> finished = settler.takeFinished();
    const std::lock_guard lock(mutex_);
    // The limit is not checked here: one batch may take ready_ past it, hence the >= in the tests.
    for (LineRead& read : finished) {
        ready_.push_back(std::move(read));
    }
}

std::optional<LineClock::time_point> LineReader::waitUntil(const LineLooks& looks, bool untold,
                                                           LineClock::time_point lastTold) const {
    std::optional<LineClock::time_point> until = looks.wakeAt();
    // Told at 100 ms with tellEvery_ at 16 ms, the wait ends by 116 ms even if the line needs
    // nothing before 130.
    if (untold && (!until || lastTold + tellEvery_ < *until)) {
        until = lastTold + tellEvery_;
    }
    return until;
}

bool LineReader::tellWhenDue(LineClock::time_point now, LineClock::time_point& lastTold) {
    bool tell = false;
    bool untold = false;
    {
        const std::lock_guard lock(mutex_);
        const bool waiting = !ready_.empty() || failure_;
        const bool due = failure_ || ready_.size() >= queueLimit_ || now - lastTold >= tellEvery_;
        if (waiting && !told_) {
            tell = due;
            untold = !due;
            told_ = due;
        }
    }
    if (tell) {
        // The lock is released by now, so notify_ may call take() without deadlock.
        lastTold = now;
        if (notify_) {
            notify_();
        }
    }
    return untold;
}

} // namespace compass
