/*
 * Queues messages for a publisher, kept within a bound in bytes and in number by giving up the
 * oldest waiting ones. A message moves from waiting_ to handed_ under an id and leaves on
 * confirmation, or goes back to waiting_ when the connection is lost. waitingBytes_ must stay the
 * summed cost of waiting_ through these moves.
 */
#include "logger/publish_queue.h"

#include <algorithm>
#include <vector>

namespace compass::logger {

void PublishQueue::dropOldest() {
    waitingBytes_ -= cost(waiting_.front());
    waiting_.pop_front();
    ++dropped_;
}

void PublishQueue::accept(std::string message) {
    ++accepted_;
    const std::size_t size = cost(message);
    if (size > capacityBytes_) {
        // Larger than the whole bound: the new one is the one that cannot wait.
        ++dropped_;
        return;
    }
    while (!waiting_.empty() && !fits(size)) {
        dropOldest();
    }
    waitingBytes_ += size;
    waiting_.push_back(std::move(message));
}

void PublishQueue::handedOver(int id) {
    if (waiting_.empty()) {
        return;
    }
    // Taken off before the move below, which may leave the string with another cost.
    waitingBytes_ -= cost(waiting_.front());
    handed_[id] = Handed{order_++, std::move(waiting_.front())};
    waiting_.pop_front();
}

void PublishQueue::confirmed(int id) {
    if (handed_.erase(id) > 0) {
        ++published_;
    }
}

void PublishQueue::connectionLost() {
    std::vector<Handed> back;
    back.reserve(handed_.size());
    for (auto& [id, handed] : handed_) {
        back.push_back(std::move(handed));
    }
    handed_.clear();
    // Newest first, because push_front reverses: orders 3, 2, 1 end up as 1, 2, 3 ahead of the
    // messages still waiting.
    std::sort(back.begin(), back.end(),
              [](const Handed& a, const Handed& b) { return a.order > b.order; });
    for (Handed& handed : back) {
        waitingBytes_ += cost(handed.message);
        waiting_.push_front(std::move(handed.message));
    }
    while (!waiting_.empty() && (waiting_.size() > capacity_ || waitingBytes_ > capacityBytes_)) {
        dropOldest();
    }
}

void PublishQueue::dropAll() {
    dropped_ += held();
    waiting_.clear();
    waitingBytes_ = 0;
    handed_.clear();
}

} // namespace compass::logger
