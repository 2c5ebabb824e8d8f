/*
 * Decides round by round whether the reader looks at the line on a timer or waits on it.
 * beginRound turns the last outcome into this round's mode, found and foundNothing set the next
 * one, and settleWhenDue comes last, once the round's bytes are with the settler.
 */
#include "line_looks.h"

namespace compass {

void LineLooks::beginRound(bool queueFull) {
    full_ = queueFull;
    if (full_) {
        lookOn_ = false;
        looked_ = false; // the bytes wait in the driver, for as long as they must
    }
    looking_ = lookOn_;
}

std::optional<LineClock::time_point> LineLooks::wakeAt() const {
    if (looking_) {
        return lastLook_ + settler_.quiet() / 2;
    }
    if (const auto deadline = settler_.deadline(); deadline && !full_) {
        return *deadline + lateDelivery_;
    }
    return std::nullopt;
}

bool LineLooks::lookDue(LineClock::time_point now) const {
    return looking_ && now >= lastLook_ + settler_.quiet() / 2;
}

void LineLooks::found(std::span<const std::uint8_t> piece, LineClock::time_point at,
                      LineClock::duration waited) {
    if (piece.empty()) {
        return;
    }
    // A full queue clears both flags, so the first piece after it goes to arrive: lastLook_ is by
    // then too old to date bytes from.
    if (timing_ == Timing::ByLooks && looked_) {
        settler_.arriveAfter(piece, at, lastLook_);
    } else if (looking_) {
        settler_.arriveSince(piece, at, lastLook_);
    } else {
        settler_.arrive(piece, at, waited);
    }
    lastLook_ = at;
    lookOn_ = true;
    looked_ = true;
}

void LineLooks::foundNothing(LineClock::time_point at) {
    lookOn_ = false;
    if (timing_ == Timing::ByLooks) {
        const auto deadline = settler_.deadline();
        lookOn_ = deadline && at < *deadline;
        lastLook_ = at;
        looked_ = true;
    }
}

void LineLooks::settleWhenDue(LineClock::time_point now) {
    // With a deadline at 50 ms and 20 ms of late delivery, the read ends from 70 ms on.
    if (const auto deadline = settler_.deadline();
        !lookOn_ && !full_ && deadline && now >= *deadline + lateDelivery_) {
        settler_.settle(now);
    }
}

} // namespace compass
