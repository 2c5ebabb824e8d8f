#pragma once

#include "link/line_read.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

namespace compass {

// Cuts the bytes of a line into reads by when they came: a read ends once no
// byte has come for the quiet interval of the line's baud rate. The times
// come from the caller (the line reader's monotonic clock, a test's script),
// so the cut never depends on when anyone gets round to looking.
//
// A piece is stamped when it is read, which may be late: the system hands
// bytes over in bursts (a busy machine, a USB adapter's packets). A piece of
// n bytes cannot have taken less than n byte times on the line, so its first
// byte is taken to have come (n - 1) byte times before the piece was read;
// the pause before the piece is measured from there. A reader that was woken
// by the piece but had to wait for a processor before it could read it knows
// that its first byte came at least that wait before the read, however few
// bytes followed; and that its last byte came no later than its line time
// after the first, so the pause after the piece is measured from there.
class ReadSettler {
public:
    // Well past any frame: a line that never pauses hands on a read of this
    // many bytes, rather than holding ever more.
    static constexpr std::size_t kDefaultBound = 4096;

    explicit ReadSettler(int baud = 9600, std::size_t bound = kDefaultBound);

    // Applies at once, to the read under way too; rates of 0 and below keep
    // the interval as it was.
    void setBaud(int baud);
    int baud() const { return baud_; }
    LineClock::duration quiet() const { return quiet_; }
    LineClock::duration byteTime() const { return byteTime_; }

    // A piece of the line read at `at`; times never go back. A piece whose
    // first byte came the quiet interval or more after the last piece starts
    // a new read. `waited`: how long the reader, woken by this piece, waited
    // for a processor before it read it.
    void arrive(std::span<const std::uint8_t> piece, LineClock::time_point at,
                LineClock::duration waited = {});
    // A piece found by a look at the line at `at`; the look before it, at
    // `lookedBefore`, found bytes too, and the reader did not wait on the
    // line in between. The line was busy then, so its bytes are taken to
    // have come right after that look, at the line's pace (earlier only when
    // more came than that leaves room for): with looks half a quiet interval
    // apart, no pause that long fits between them, unless a look came late.
    void arriveSince(std::span<const std::uint8_t> piece, LineClock::time_point at,
                     LineClock::time_point lookedBefore);
    // A piece found by a look at `at`, where the look at `emptyLook` found
    // none. Its bytes came after that look: its first byte is taken to have
    // come right after it (earlier only when more came than that leaves
    // room for), its last byte at `at`. Neither pause around the piece is
    // then taken longer than it can have been, however late the look found
    // it: for a reader that is told of bytes late by a varying time.
    void arriveAfter(std::span<const std::uint8_t> piece, LineClock::time_point at,
                     LineClock::time_point emptyLook);
    // Whether a piece of that many bytes, read then, would start a new read.
    bool startsRead(std::size_t pieceSize, LineClock::time_point at,
                    LineClock::duration waited = {}) const;
    // Ends the read under way when `now` is the quiet interval or more past
    // its last piece.
    void settle(LineClock::time_point now);
    // Ends the read under way now, however recent (the line has gone).
    void flush();

    // When the read under way ends unless more comes; empty when none is.
    std::optional<LineClock::time_point> deadline() const;
    std::size_t pendingBytes() const { return pending_.bytes.size(); }

    bool hasFinished() const { return !finished_.empty(); }
    // The finished reads, oldest first; they leave the settler.
    std::deque<LineRead> takeFinished();

private:
    void take(std::span<const std::uint8_t> piece, LineClock::time_point at,
              LineClock::time_point firstByte, LineClock::time_point lastByte);
    void finish(bool reachedBound);
    LineClock::duration lineTime(std::size_t pieceSize) const;
    LineClock::time_point firstByteOf(std::size_t pieceSize, LineClock::time_point at,
                                      LineClock::duration waited) const;

    int baud_;
    LineClock::duration quiet_;
    LineClock::duration byteTime_;
    std::size_t bound_;
    LineRead pending_;
    // When the last byte of the read under way is taken to have come: the
    // read time of its last piece, or earlier after a wait for a processor.
    LineClock::time_point lastByte_{};
    std::deque<LineRead> finished_;
};

} // namespace compass
