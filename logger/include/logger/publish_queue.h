#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace compass::logger {

// The messages on their way to the broker: waiting, or handed to the client
// and not yet confirmed. At most `capacity` are held; when a new one finds
// the queue full, the oldest waiting one is dropped, so that a broker that
// comes back gets the newest readings. Every message accepted ends as
// published or dropped.
class PublishQueue {
public:
    explicit PublishQueue(std::size_t capacity = 10000) : capacity_(capacity) {}

    void accept(std::string message);

    bool hasWaiting() const { return !waiting_.empty(); }
    const std::string& next() const { return waiting_.front(); }
    // The next message went to the client under `id`.
    void handedOver(int id);
    // The client confirmed the message of `id` (QoS 0: written out; QoS 1:
    // acknowledged). An id the queue does not hold is ignored.
    void confirmed(int id);
    // The connection went: what was handed over but not confirmed waits again,
    // first, in its order.
    void connectionLost();
    // The end: whatever is still held counts as dropped.
    void dropAll();

    std::size_t held() const { return waiting_.size() + handed_.size(); }
    std::size_t inFlight() const { return handed_.size(); }
    std::uint64_t accepted() const { return accepted_; }
    std::uint64_t published() const { return published_; }
    std::uint64_t dropped() const { return dropped_; }

private:
    struct Handed {
        std::uint64_t order;
        std::string message;
    };

    std::size_t capacity_;
    std::deque<std::string> waiting_;
    std::map<int, Handed> handed_;
    std::uint64_t order_ = 0;
    std::uint64_t accepted_ = 0;
    std::uint64_t published_ = 0;
    std::uint64_t dropped_ = 0;
};

} // namespace compass::logger
