/*
 * Tries the given baud rates from fastest to slowest until one yields enough plausible frames in a
 * row. It touches no port: each returned step tells the caller which rate to listen at, or how the
 * search ended. Verdicts come in through heard(), which can end it with Found; tick() moves on
 * once a rate's time is up.
 */
#include "link/baud_search.h"

#include <algorithm>
#include <functional>

namespace compass {

BaudSearch::BaudSearch(std::span<const int> rates) : rates_(rates.begin(), rates.end()) {
    std::sort(rates_.begin(), rates_.end(), std::greater<>());
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    rates_.erase(std::unique(rates_.begin(), rates_.end()), rates_.end());
}

BaudStep BaudSearch::start(int fromBaud, LineClock::time_point now) {
    from_ = fromBaud;
    reads_ = 0;
    if (rates_.empty()) {
        running_ = false;
        return {BaudStep::Kind::NotFound, from_};
    }
    running_ = true;
    return listenAt(0, now);
}

BaudStep BaudSearch::listenAt(std::size_t index, LineClock::time_point now) {
    at_ = index;
    listenSince_ = now;
    inARow_ = 0;
    return {BaudStep::Kind::Listen, rates_[at_]};
}

std::optional<BaudStep> BaudSearch::heard(ReadVerdict verdict, LineClock::time_point arrival) {
    // A read stamped before this listen began belongs to the previous rate and must not count for
    // this one.
    if (!running_ || arrival < listenSince_ || arrival - listenSince_ >= kListen) {
        return std::nullopt;
    }
    ++reads_;
    if (verdict != ReadVerdict::PlausibleFrame) {
        inARow_ = 0;
        return std::nullopt;
    }
    if (++inARow_ < kFramesInARow) {
        return std::nullopt;
    }
    running_ = false;
    return BaudStep{BaudStep::Kind::Found, rates_[at_]};
}

std::optional<BaudStep> BaudSearch::tick(LineClock::time_point now) {
    if (!running_ || now - listenSince_ < kListen) {
        return std::nullopt;
    }
    if (at_ + 1 < rates_.size()) {
        return listenAt(at_ + 1, now);
    }
    running_ = false;
    return BaudStep{BaudStep::Kind::NotFound, from_};
}

int BaudSearch::stop() {
    running_ = false;
    return from_;
}

} // namespace compass
