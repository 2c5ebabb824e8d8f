#include "logger/publish_queue.h"

#include <algorithm>
#include <vector>

namespace compass::logger {

void PublishQueue::accept(std::string message) {
    ++accepted_;
    if (capacity_ == 0) {
        ++dropped_;
        return;
    }
    while (held() >= capacity_ && !waiting_.empty()) {
        waiting_.pop_front();
        ++dropped_;
    }
    if (held() >= capacity_) {
        // Everything held is in flight: the new one is the one that cannot wait.
        ++dropped_;
        return;
    }
    waiting_.push_back(std::move(message));
}

void PublishQueue::handedOver(int id) {
    if (waiting_.empty()) {
        return;
    }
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
    std::sort(back.begin(), back.end(),
              [](const Handed& a, const Handed& b) { return a.order > b.order; });
    for (Handed& handed : back) {
        waiting_.push_front(std::move(handed.message));
    }
}

void PublishQueue::dropAll() {
    dropped_ += held();
    waiting_.clear();
    handed_.clear();
}

} // namespace compass::logger
