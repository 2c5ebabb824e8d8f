// The settling of reads and FrameIntake under both programs' settings, driven
// by a scripted clock: pieces of a random byte stream at random gaps, calls to
// settle at random moments, baud changes in the middle of reads and a small
// bound on a read. Checks that no byte is lost, doubled or reordered; that a
// read ends exactly where the line was quiet for the interval in force (or at
// the bound); that the deadline tells when the read under way ends; and each
// read's judgement by the intake (length test, lamp, error text, echo).
#include "console_common/bytes.h"
#include "fuzz_input.h"
#include "link/frame_intake.h"
#include "link/line_settings.h"
#include "link/read_settler.h"
#include "protocols/protocol_table.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using compass::ByteBuffer;
using compass::FrameIntake;
using compass::IntakeResult;
using compass::IntakeSettings;
using compass::LampAction;
using compass::LineClock;
using compass::LineRead;
using compass::ReadSettler;

constexpr std::string_view kWrongLength = "数据接收错误";

// What happened on the scripted line, in order: a byte's arrival or a look
// at the clock (settle), each with its time and the quiet interval then. A
// byte also keeps when its piece's first byte counts as come: a piece of n
// bytes took n byte times on the line.
struct Event {
    bool isByte;
    LineClock::time_point at;
    LineClock::duration quiet;
    LineClock::time_point pieceStart;
};

struct Judge {
    IntakeSettings settings;
    FrameIntake intake;
    bool lampRed = true; // compass25's lamp, red by design
    bool expectedLampState = false;

    void take(const LineRead& read) {
        const bool lampStateBefore = intake.lampState();
        const IntakeResult result = intake.take(read.bytes);
        const bool whole = read.bytes.size() == static_cast<std::size_t>(settings.frameLength);
        FUZZ_CHECK(result.frame.has_value() == whole);
        if (settings.lampOnEveryRead) {
            FUZZ_CHECK(result.lamp ==
                       (lampStateBefore ? LampAction::SetTitleBar : LampAction::SetRed));
            FUZZ_CHECK(intake.lampState() == !lampStateBefore);
        } else {
            FUZZ_CHECK(result.lamp == (whole ? LampAction::Toggle : LampAction::None));
            FUZZ_CHECK(!intake.lampState());
        }
        FUZZ_CHECK(result.errorText ==
                   (!whole && settings.reportWrongLength ? kWrongLength : std::string_view()));
        if (whole) {
            FUZZ_CHECK(std::ranges::equal(result.frame->bytes(), read.bytes));
        }
    }
};

// Where, between two bytes in a row, the line gave a reason to end a read:
// the second came a quiet interval or more after the first, or a look at the
// clock between them found the line that long quiet.
bool quietBetween(const std::vector<Event>& events, std::size_t first, std::size_t second) {
    const Event& a = events[first];
    const Event& b = events[second];
    if (b.pieceStart - a.at >= b.quiet) {
        return true;
    }
    for (std::size_t i = first + 1; i < second; ++i) {
        if (!events[i].isByte && events[i].at - a.at >= events[i].quiet) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compass::fuzz::FuzzInput in(data, size);
    const auto rows = compass::protocols();
    const IntakeSettings settings = rows[in.byte() % rows.size()]->intake;
    const std::size_t bound = static_cast<std::size_t>(in.intIn(1, 64));
    int baud = compass::kBaudRates[static_cast<std::size_t>(in.intIn(0, 5))];
    ReadSettler settler(baud, bound);
    Judge judge{settings, FrameIntake(settings)};

    LineClock::time_point now{};
    std::vector<Event> events;
    std::vector<std::size_t> byteEvents; // the event of every byte that arrived
    ByteBuffer sent;
    std::vector<LineRead> reads;
    const auto collect = [&] {
        for (LineRead& read : settler.takeFinished()) {
            judge.take(read);
            reads.push_back(std::move(read));
        }
    };

    while (!in.empty()) {
        const int op = in.intIn(0, 3);
        bool looked = false;
        // Gaps around every quiet interval, from 0 to 30 ms.
        now += std::chrono::microseconds(in.intIn(0, 30000));
        switch (op) {
        case 0: {
            const ByteBuffer piece = in.bytes(static_cast<std::size_t>(in.intIn(1, 40)));
            if (piece.empty()) {
                break;
            }
            const LineClock::time_point start =
                now - static_cast<LineClock::rep>(piece.size() - 1) * settler.byteTime();
            for (std::uint8_t byte : piece) {
                byteEvents.push_back(events.size());
                events.push_back({true, now, settler.quiet(), start});
                sent.push_back(byte);
            }
            settler.arrive(piece, now);
            break;
        }
        case 1:
            events.push_back({false, now, settler.quiet(), now});
            settler.settle(now);
            looked = true;
            break;
        case 2:
            baud = compass::kBaudRates[static_cast<std::size_t>(in.intIn(0, 5))];
            settler.setBaud(baud);
            FUZZ_CHECK(settler.quiet() == std::chrono::duration_cast<LineClock::duration>(
                                              compass::quietInterval(baud)));
            FUZZ_CHECK(settler.byteTime() == std::chrono::nanoseconds(10'000'000'000LL / baud));
            break;
        default:
            collect();
            break;
        }
        // The deadline: a quiet interval after the last byte of the read under way.
        const auto deadline = settler.deadline();
        FUZZ_CHECK(deadline.has_value() == (settler.pendingBytes() > 0));
        if (deadline) {
            FUZZ_CHECK(*deadline == events[byteEvents.back()].at + settler.quiet());
            FUZZ_CHECK(!looked || *deadline > now);
        }
        FUZZ_CHECK(settler.pendingBytes() < bound);
    }
    const std::size_t pendingAtEnd = settler.pendingBytes();
    settler.flush();
    FUZZ_CHECK(settler.pendingBytes() == 0 && !settler.deadline());
    collect();

    // Every byte once, in order, and reads cut only where the line allowed.
    ByteBuffer received;
    std::size_t at = 0;
    for (std::size_t r = 0; r < reads.size(); ++r) {
        const LineRead& read = reads[r];
        FUZZ_CHECK(!read.bytes.empty());
        FUZZ_CHECK(read.bytes.size() <= bound);
        FUZZ_CHECK(read.reachedBound == (read.bytes.size() == bound));
        received.insert(received.end(), read.bytes.begin(), read.bytes.end());
        const std::size_t first = at;
        const std::size_t last = at + read.bytes.size() - 1;
        FUZZ_CHECK(read.firstArrival == events[byteEvents[first]].at);
        FUZZ_CHECK(read.lastArrival == events[byteEvents[last]].at);
        for (std::size_t i = first; i < last; ++i) {
            FUZZ_CHECK(!quietBetween(events, byteEvents[i], byteEvents[i + 1]));
        }
        const bool lastRead = r + 1 == reads.size();
        if (!lastRead && !read.reachedBound) {
            FUZZ_CHECK(quietBetween(events, byteEvents[last], byteEvents[last + 1]));
        }
        if (lastRead) {
            // Only the read the flush ended may end without a quiet interval.
            FUZZ_CHECK(pendingAtEnd == 0 || pendingAtEnd == read.bytes.size());
        }
        at = last + 1;
    }
    FUZZ_CHECK(received == sent);
    return 0;
}
