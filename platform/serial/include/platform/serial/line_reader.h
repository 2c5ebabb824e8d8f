#pragma once

#include "link/line_read.h"
#include "link/read_settler.h"
#include "platform/native_handle.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace compass {

class LineLooks;

// Why the reader stopped reading a line by itself.
enum class LineFailure {
    HungUp,    // the other side went away (an adapter pulled out, a closed pseudo-terminal)
    ReadError, // the descriptor reported an error
};

// The one reader of a serial line: a thread of its own that sleeps in poll()
// on the descriptor (Windows: in an overlapped read of one byte), reads
// whatever has come, stamps each piece on the monotonic clock and cuts the
// pieces into reads with a ReadSettler. While bytes keep coming it looks
// every half quiet interval instead of waking for each byte (LineLooks, the
// same on every system but for how the pieces are timed); the first byte
// after a pause it times as it comes. Where the system keeps scheduler
// statistics, it also tells the settler how long it waited for a processor
// after a piece woke it. It only reads and times bytes; the reads wait, in
// order, until the consumer takes them on a thread of its choice. A consumer
// that draws them at a pace of its own is told of them no more often than it
// draws, so that it wakes once for a batch.
//
// The descriptor stays the caller's (open, set up, written to and closed
// there); it must stay open until the reader is stopped or destroyed.
class LineReader {
public:
    // How long past the quiet interval the reader waits for bytes before it
    // takes a pause as the end of a read. The system may hand bytes over
    // late (a busy machine); when they come within this time, their count
    // tells whether they came within the quiet interval (see ReadSettler).
    static constexpr std::chrono::milliseconds kLateDelivery{20};

    // Finished reads held for the consumer at most; at the limit the reader
    // leaves further bytes in the driver until the consumer takes some.
    static constexpr std::size_t kDefaultQueueLimit = 1024;

    // Called on the reader's thread when reads wait after none did, or when
    // the line has failed; once until the next take(). It must not block:
    // post an event to the consumer's thread, wake a condition.
    using Notify = std::function<void()>;

    // `tellEvery`: the least time between two notes of waiting reads (none:
    // each at once); a failure, and a queue at its limit, are told at once.
    LineReader(platform::NativeHandle descriptor, int baud, Notify notify,
               std::size_t queueLimit = kDefaultQueueLimit,
               std::size_t readBound = ReadSettler::kDefaultBound,
               LineClock::duration tellEvery = {});
    ~LineReader(); // stops the thread
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // From any thread; applies at once, to the read under way too.
    void setBaud(int baud);
    // From any thread: the finished reads, oldest first.
    std::deque<LineRead> take();
    // Set once the reader has stopped by itself; every read before it is in
    // take() by then, the last one ended where the line failed.
    std::optional<LineFailure> failure() const;
    // Ends the thread; what was not taken yet stays for take().
    void stop();

private:
    void run();
    void wake();
    bool queueFull() const;
    // What every round of the reader ends with: the read under way ended
    // when due or when the line failed, the finished reads handed on, the
    // failure kept, the consumer told when due; true while reads wait untold.
    bool endRound(ReadSettler& settler, LineLooks& looks, std::optional<LineFailure> failed,
                  LineClock::time_point& lastTold);
    void publish(ReadSettler& settler);
    // When this round's wait ends: when the line needs it, or sooner when a
    // note of waiting reads is due.
    std::optional<LineClock::time_point> waitUntil(const LineLooks& looks, bool untold,
                                                   LineClock::time_point lastTold) const;
    // Tells the consumer of waiting reads, or of a failure, when due; true
    // while reads wait untold.
    bool tellWhenDue(LineClock::time_point now, LineClock::time_point& lastTold);

    platform::NativeHandle descriptor_;
    platform::NativeHandle wake_ = platform::kNoHandle; // set to wake the thread
    Notify notify_;
    std::size_t queueLimit_;
    std::size_t readBound_;
    LineClock::duration tellEvery_;
    std::atomic<int> baud_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    std::deque<LineRead> ready_;
    bool told_ = false; // the consumer was told of what waits in ready_
    std::optional<LineFailure> failure_;

    std::thread thread_;
};

} // namespace compass
