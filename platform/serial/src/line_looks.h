#pragma once

#include "link/line_read.h"
#include "link/read_settler.h"

#include <cstdint>
#include <optional>
#include <span>

namespace compass {

// When the line reader looks at the line and how what it finds goes to the
// settler, for every system, so that the readers cut a line alike. While
// bytes keep coming the reader looks every half quiet interval instead of
// waking for each byte: a pause that long or longer cannot hide between two
// looks that both found bytes. Once a look finds none, it waits on the line
// again, and the next byte is timed as it comes.
class LineLooks {
public:
    // How the system tells of bytes, and so how the pieces are timed.
    enum class Timing {
        // As they come: after a look finds nothing the reader waits on the
        // line and times the next byte as it is told of it; bytes found by a
        // look are taken to have come at the line's pace after the look
        // before (ReadSettler::arriveSince).
        AsTold,
        // Late by a varying time (an overlapped read's completion), and the
        // looks come late too (a timer's tick): a piece is taken to have
        // come right after the look before it (ReadSettler::arriveAfter),
        // and the reader looks on until a look finds the line quiet for the
        // quiet interval; only such a look, or a piece's count, ends a read.
        ByLooks,
    };

    // `lateDelivery`: how long past the quiet interval the reader waits for
    // bytes before it takes a pause as the end of a read.
    LineLooks(ReadSettler& settler, LineClock::duration lateDelivery,
              Timing timing = Timing::AsTold)
        : settler_(settler), lateDelivery_(lateDelivery), timing_(timing) {}

    // Starts a round of the reader: a wait, then what it found. With the
    // queue full, bytes wait in the driver and the read under way stays
    // open: its end is judged once there is room again.
    void beginRound(bool queueFull);
    // Whether this round looks at the line at wakeAt() instead of waiting on it.
    bool looking() const { return looking_; }
    // When this round's wait ends for the line's sake: the look, or when the
    // read under way is due to end; empty: not before the line or a wake.
    std::optional<LineClock::time_point> wakeAt() const;
    // Whether this round's look is due: a wake for anything else leaves it to come.
    bool lookDue(LineClock::time_point now) const;
    // A piece read at `at`, by this round's look or after a wait on the line
    // (`waited`, after a wait, AsTold: see ReadSettler::arrive).
    void found(std::span<const std::uint8_t> piece, LineClock::time_point at,
               LineClock::duration waited = {});
    // This round's look, at `at`, found nothing: the line has paused.
    void foundNothing(LineClock::time_point at);
    // Ends the read under way once its deadline and the late delivery have
    // passed without bytes.
    void settleWhenDue(LineClock::time_point now);

private:
    ReadSettler& settler_;
    LineClock::duration lateDelivery_;
    Timing timing_;
    bool full_ = false;
    bool looking_ = false;             // this round looks
    bool lookOn_ = false;              // the next round looks
    LineClock::time_point lastLook_{}; // found bytes, or ByLooks, found any
    bool looked_ = false;              // ByLooks: since the last wait without a look before it
};

} // namespace compass
