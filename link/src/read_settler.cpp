#include "link/read_settler.h"

#include "link/line_settings.h"

#include <algorithm>
#include <utility>

namespace compass {

namespace {

// 10 bits a byte: start bit, 8 data bits, stop bit.
LineClock::duration byteTimeAt(int baud) {
    return std::chrono::duration_cast<LineClock::duration>(
        std::chrono::nanoseconds(10'000'000'000LL / baud));
}

} // namespace

ReadSettler::ReadSettler(int baud, std::size_t bound)
    : baud_(baud > 0 ? baud : 9600),
      quiet_(std::chrono::duration_cast<LineClock::duration>(quietInterval(baud_))),
      byteTime_(byteTimeAt(baud_)), bound_(std::max<std::size_t>(bound, 1)) {}

void ReadSettler::setBaud(int baud) {
    if (baud <= 0) {
        return;
    }
    baud_ = baud;
    quiet_ = std::chrono::duration_cast<LineClock::duration>(quietInterval(baud));
    byteTime_ = byteTimeAt(baud);
}

bool ReadSettler::startsRead(std::size_t pieceSize, LineClock::time_point at,
                             LineClock::duration waited) const {
    if (pending_.bytes.empty() || pieceSize == 0) {
        return true;
    }
    return firstByteOf(pieceSize, at, waited) - lastByte_ >= quiet_;
}

LineClock::time_point ReadSettler::firstByteOf(std::size_t pieceSize, LineClock::time_point at,
                                               LineClock::duration waited) const {
    return at - std::max(lineTime(pieceSize), waited);
}

LineClock::duration ReadSettler::lineTime(std::size_t pieceSize) const {
    return static_cast<LineClock::rep>(pieceSize > 0 ? pieceSize - 1 : 0) * byteTime_;
}

void ReadSettler::arrive(std::span<const std::uint8_t> piece, LineClock::time_point at,
                         LineClock::duration waited) {
    // A reader held up longer than the piece's line time read it well after
    // its last byte: taking the read time as that byte's would shorten the
    // pause after it, and join the next frame to this one.
    const LineClock::time_point first = firstByteOf(piece.size(), at, waited);
    take(piece, at, first, std::min(at, first + lineTime(piece.size())));
}

void ReadSettler::arriveAfter(std::span<const std::uint8_t> piece, LineClock::time_point at,
                              LineClock::time_point emptyLook) {
    take(piece, at, firstByteOf(piece.size(), at, at - emptyLook), at);
}

void ReadSettler::take(std::span<const std::uint8_t> piece, LineClock::time_point at,
                       LineClock::time_point firstByte, LineClock::time_point lastByte) {
    if (piece.empty()) {
        return;
    }
    if (!pending_.bytes.empty() && firstByte - lastByte_ >= quiet_) {
        finish(false);
    }
    lastByte_ = lastByte;
    while (!piece.empty()) {
        if (pending_.bytes.empty()) {
            pending_.firstArrival = at;
        }
        pending_.lastArrival = at;
        const std::size_t room = bound_ - pending_.bytes.size();
        const std::size_t taken = std::min(room, piece.size());
        pending_.bytes.insert(pending_.bytes.end(), piece.begin(), piece.begin() + taken);
        piece = piece.subspan(taken);
        if (pending_.bytes.size() == bound_) {
            finish(true);
        }
    }
}

void ReadSettler::arriveSince(std::span<const std::uint8_t> piece, LineClock::time_point at,
                              LineClock::time_point lookedBefore) {
    // Read at the end of the look, the bytes would seem to have come up to a
    // look later than they did: a frame would be cut where its sender was
    // a little slow, and the pause after a frame's end would shrink.
    arrive(piece, at, std::max<LineClock::duration>(at - lookedBefore - byteTime_, {}));
}

void ReadSettler::settle(LineClock::time_point now) {
    if (!pending_.bytes.empty() && now - lastByte_ >= quiet_) {
        finish(false);
    }
}

void ReadSettler::flush() {
    if (!pending_.bytes.empty()) {
        finish(false);
    }
}

std::optional<LineClock::time_point> ReadSettler::deadline() const {
    if (pending_.bytes.empty()) {
        return std::nullopt;
    }
    return lastByte_ + quiet_;
}

std::deque<LineRead> ReadSettler::takeFinished() {
    return std::exchange(finished_, {});
}

void ReadSettler::finish(bool reachedBound) {
    pending_.reachedBound = reachedBound;
    finished_.push_back(std::exchange(pending_, {}));
}

} // namespace compass
