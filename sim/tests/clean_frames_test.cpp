#include "sim/clean_frames.h"
#include "sim/transmitter.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass::sim {
namespace {

using namespace std::chrono_literals;

// One write on the scripted line: its time and what each of its bytes is.
struct Write {
    long long atUs;
    std::string bytes; // F first byte of a whole frame, f of a damaged one; m middle;
                       // E last of a whole frame, e of a damaged one; n noise
};

std::vector<ByteMark> marks(const std::string& bytes) {
    std::vector<ByteMark> out;
    for (char c : bytes) {
        ByteMark mark;
        mark.startsFrame = c == 'F' || c == 'f';
        mark.endsFrame = c == 'E' || c == 'e';
        mark.whole = c != 'f' && c != 'e' && c != 'n';
        out.push_back(mark);
    }
    return out;
}

struct Case {
    const char* name;
    std::vector<Write> writes;
    long long endUs; // the count is taken then
    long clean;
};

TEST(CleanFrames, CountsWholeFramesWithQuietAroundAndNoGapInside) {
    // The console's quiet interval is 2 ms; bytes 260 us apart as at 38400 baud,
    // which is also the byte time.
    const Case cases[] = {
        {"byte by byte, then a pause", {{0, "F"}, {260, "m"}, {520, "E"}}, 2520, 1},
        {"the quiet after is not over yet", {{0, "F"}, {260, "m"}, {520, "E"}}, 2519, 0},
        {"two frames 5 ms apart",
         {{0, "F"}, {260, "m"}, {520, "E"}, {5520, "F"}, {5780, "m"}, {6040, "E"}},
         8040,
         2},
        {"a write 2 ms late inside a frame", {{0, "F"}, {2100, "m"}, {2360, "E"}}, 10000, 0},
        {"a write late by less than the interval", {{0, "F"}, {1900, "m"}, {2160, "E"}}, 10000, 1},
        {"frames 1 ms apart have no quiet between them",
         {{0, "F"}, {260, "E"}, {1260, "F"}, {1520, "E"}},
         10000,
         0},
        {"a whole frame in one write", {{0, "FmmmE"}, {10000, "FmmmE"}}, 20000, 2},
        // Five bytes written at once left over four byte times before the write.
        {"a frame written at once just past the interval after the last",
         {{0, "FmmmE"}, {3100, "FmmmE"}},
         20000,
         2},
        {"a frame written at once, its first byte too soon after the last",
         {{0, "FmmmE"}, {3000, "FmmmE"}},
         20000,
         0},
        {"noise in the same write as the frame", {{0, "FmEnn"}}, 10000, 0},
        {"noise a pause after the frame", {{0, "FmE"}, {5000, "nn"}}, 10000, 1},
        {"noise just after the frame", {{0, "FmE"}, {1000, "nn"}}, 10000, 0},
        {"a damaged frame", {{0, "fme"}}, 10000, 0},
        {"two frames in one write", {{0, "FmEFmE"}}, 10000, 0},
        {"the first frame of a run needs no quiet before", {{0, "FmE"}}, 2000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanFrames clean(2ms, 260us);
        const Clock::time_point t0{1s};
        for (const Write& write : c.writes) {
            const auto bytes = marks(write.bytes);
            clean.wrote(bytes, t0 + std::chrono::microseconds(write.atUs));
        }
        EXPECT_EQ(clean.count(t0 + std::chrono::microseconds(c.endUs)), c.clean);
    }
}

TEST(CleanFrames, AFrameCutByARestartIsNotCounted) {
    CleanFrames clean(2ms, 260us);
    const Clock::time_point t0{1s};
    clean.wrote(marks("Fm"), t0);
    clean.restart();
    clean.wrote(marks("mE"), t0 + 10ms);
    clean.wrote(marks("FmE"), t0 + 20ms);
    EXPECT_EQ(clean.count(t0 + 30ms), 1);
}

// The transmitter marks its bytes so that on time every whole frame counts,
// and only those: a damaged frame never does, paced byte by byte or a piece
// at a time.
TEST(CleanFrames, TransmitterMarksOnTimeFramesAsClean) {
    for (const Pacing pacing : {Pacing::Byte, Pacing::Frame}) {
        SCOPED_TRACE(pacing == Pacing::Byte ? "byte pacing" : "frame pacing");
        Module25 module(1, 40, 200, 0);
        Faults faults;
        faults.badChecksum = 0.3;
        faults.split = 0.2;
        faults.noise = 0.2;
        const LineTiming timing(38400, 5ms);
        Transmitter transmitter(module, timing, faults, 3, pacing);
        CleanFrames clean(2ms, timing.byteTime());
        Clock::time_point now{1s};
        transmitter.restart(now);
        for (int i = 0; i < 20000; ++i) {
            const auto wake = transmitter.nextWake();
            ASSERT_TRUE(wake);
            now = std::max(now, *wake);
            const ByteBuffer bytes = transmitter.due(now);
            ASSERT_EQ(transmitter.dueMarks().size(), bytes.size());
            clean.wrote(transmitter.dueMarks(), now);
        }
        const SentCounts& sent = transmitter.sent();
        EXPECT_GT(sent.damaged(), 0);
        EXPECT_GT(sent.noiseBursts, 0);
        EXPECT_GT(sent.whole, 100);
        EXPECT_EQ(clean.count(now + 1s), sent.whole);
    }
}

} // namespace
} // namespace compass::sim
