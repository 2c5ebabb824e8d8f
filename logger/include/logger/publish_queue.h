#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace compass::logger {

// The messages on their way to the broker: waiting, or handed to the client
// library and not yet confirmed. Only the waiting ones count against the
// bounds (a number of messages and of bytes); the client holds a few handed
// ones at a time. When a new message finds the queue full, the oldest
// waiting ones are dropped, so that a broker that comes back gets the newest
// readings. Every message accepted ends as published or dropped.
class PublishQueue {
public:
    // What a waiting message costs beyond its text: its place in the queue
    // and the allocator's share.
    static constexpr std::size_t kOverheadBytes = 64;

    explicit PublishQueue(std::size_t capacity = 10000, std::size_t capacityBytes = std::size_t(16)
                                                                                    << 20)
        : capacity_(capacity), capacityBytes_(capacityBytes) {}

    void accept(std::string message);

    bool hasWaiting() const { return !waiting_.empty(); }
    const std::string& next() const { return waiting_.front(); }
    // The next message went to the client under `id`.
    void handedOver(int id);
    // The client confirmed the message of `id` (QoS 0: written to the
    // socket; QoS 1: acknowledged). An id the queue does not hold is ignored.
    void confirmed(int id);
    // The connection went: what was handed over but not confirmed waits again,
    // first, in its order (and the oldest go when that is more than the bounds).
    void connectionLost();
    // The end: whatever is still held counts as dropped.
    void dropAll();

    std::size_t held() const { return waiting_.size() + handed_.size(); }
    std::size_t waiting() const { return waiting_.size(); }
    std::size_t waitingBytes() const { return waitingBytes_; }
    std::size_t inFlight() const { return handed_.size(); }
    std::uint64_t accepted() const { return accepted_; }
    std::uint64_t published() const { return published_; }
    std::uint64_t dropped() const { return dropped_; }

private:
    struct Handed {
        std::uint64_t order;
        std::string message;
    };
    static std::size_t cost(const std::string& message) { return message.size() + kOverheadBytes; }
    bool fits(std::size_t more) const {
        return waiting_.size() < capacity_ && waitingBytes_ + more <= capacityBytes_;
    }
    void dropOldest();

    std::size_t capacity_;
    std::size_t capacityBytes_;
    std::deque<std::string> waiting_;
    std::size_t waitingBytes_ = 0;
    std::map<int, Handed> handed_;
    std::uint64_t order_ = 0;
    std::uint64_t accepted_ = 0;
    std::uint64_t published_ = 0;
    std::uint64_t dropped_ = 0;
};

} // namespace compass::logger
