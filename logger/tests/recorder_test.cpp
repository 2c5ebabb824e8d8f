/*
 * Runs a Recorder on made-up reads and checks what it leaves behind: the rows file, the raw file,
 * the published JSON and the counts. The fixture builds a recorder over two files in a temporary
 * folder, with a fixed clock so that row times are known text. Tests set limits or filters, call
 * begin, pass reads to take, and call end before they open the files. The last test covers the
 * progress line, which needs only counts, a duration and a rate.
 */
#include "console_common/bytes.h"
#include "logger/recorder.h"
#include "protocol20/legacy_description.h"
#include "protocol25/description.h"
#include "test_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace compass::logger {
namespace {

using namespace std::chrono;

// A last line without a line end still counts, and a file that cannot be opened gives an empty
// list, so callers check the size before they index.
std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

// The heading goes into its low byte, in hundredths of a degree: 10 becomes 0.10 in a row. The
// checksum is the XOR of the 24 bytes before it, so it has to be set last.
ByteBuffer goodFrame(std::uint8_t heading) {
    ByteBuffer frame(25, 0);
    frame[3] = 1;
    frame[22] = heading;
    frame[24] = xor8(std::span(frame).first(24));
    return frame;
}

// The publish callback holds a pointer to the fixture, so a recorder from make must not outlive
// the test that made it.
class RecorderTest : public ::testing::Test {
protected:
    Recorder make(RowLayout layout, RowFormat format) {
        // If a file cannot be created, std::get below throws and the test ends there instead of
        // running on without its output.
        auto rows = OutputStream::create(folder.path() / "rows");
        auto raw = OutputStream::create(folder.path() / "raw");
        // The clock ties the fixture's start to 2025-12-22T10:03:21 UTC, so a read at 10 ms gets
        // the time 10:03:21.010.
        Recorder recorder(layout, format, std::move(std::get<OutputStream>(rows)),
                          ArrivalClock(WallClock::time_point(seconds(1766397801)), start));
        RawWriter writer(std::move(std::get<OutputStream>(raw)));
        // The header has to be written before the writer is moved into the recorder. It takes two
        // lines of the raw file, the magic and the protocol, so the first read is on the third.
        EXPECT_TRUE(writer.writeHeader({{"protocol", "25"}}));
        recorder.keepRaw(std::move(writer));
        recorder.publishTo([this](const std::string& json) { published.push_back(json); });
        return recorder;
    }
    LineRead at(int ms, ByteBuffer bytes) {
        const LineClock::time_point arrival = start + milliseconds(ms);
        return {std::move(bytes), arrival, arrival};
    }

    testing::TestFolder folder;
    LineClock::time_point start = LineClock::time_point(seconds(100));
    std::vector<std::string> published;
};

// Five reads under a limit of two accepted frames: good, short, bad checksum, good, good. The
// second good one fills the limit, and the fifth read is neither counted nor written, though take
// still returns true for it.
TEST_F(RecorderTest, FramesRejectsAndTheLimit) {
    ByteBuffer badSum = goodFrame(9);
    // Flipping bits of the checksum byte alone makes it wrong whatever the frame holds.
    badSum[24] ^= 0xFF;
    Recorder recorder = make({&addressedProtocol(), true}, RowFormat::Csv);
    recorder.stopAfter(2);
    ASSERT_TRUE(recorder.begin());
    const std::vector<LineRead> reads = {at(10, goodFrame(10)), at(20, ByteBuffer(7, 1)),
                                         at(30, badSum), at(40, goodFrame(20)),
                                         at(50, goodFrame(30))};
    for (const LineRead& read : reads) {
        ASSERT_TRUE(recorder.take(read));
    }
    EXPECT_TRUE(recorder.limitReached());
    ASSERT_TRUE(recorder.end());

    const LogCounts& c = recorder.counts();
    EXPECT_EQ(c.reads, 4u) << "the read after the limit is not taken";
    EXPECT_EQ(c.accepted, 2u);
    EXPECT_EQ(c.wrongLength, 1u);
    EXPECT_EQ(c.badChecksum, 1u);
    EXPECT_EQ(c.rows, 4u);

    const auto rows = lines(folder.path() / "rows");
    // The header and one row for each of the four reads taken.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows[0].starts_with("time,seq,status,") && rows[0].ends_with(",error,length"));
    EXPECT_TRUE(rows[1].starts_with("2025-12-22T10:03:21.010+00:00,1,0,1,0.10,")) << rows[1];
    EXPECT_TRUE(rows[1].ends_with(",,")) << rows[1];
    // Time and sequence are filled, the eleven frame columns stay empty, and the last two cells
    // give the kind of error and the bytes received.
    EXPECT_EQ(rows[2], "2025-12-22T10:03:21.020+00:00,2,,,,,,,,,,,,length,7");
    EXPECT_EQ(rows[3], "2025-12-22T10:03:21.030+00:00,3,,,,,,,,,,,,checksum,25");
    EXPECT_TRUE(rows[4].starts_with("2025-12-22T10:03:21.040+00:00,4,0,1,0.20,")) << rows[4];

    // Only accepted frames are published, as their JSON rows.
    ASSERT_EQ(published.size(), 2u);
    // The second accepted frame has sequence 4, not 2, because rejected reads use up numbers too.
    EXPECT_EQ(nlohmann::json::parse(published[1])["heading"], 0.2);
    EXPECT_EQ(nlohmann::json::parse(published[1])["seq"], 4);

    // The raw file holds every read taken, rejected ones too, at its offset.
    const auto raw = lines(folder.path() / "raw");
    ASSERT_EQ(raw.size(), 6u);
    EXPECT_EQ(raw[0], kRawMagic);
    // Offsets are in microseconds from the start: the second read came at 20 ms, hence 20000.
    EXPECT_EQ(raw[3], "20000 01 01 01 01 01 01 01");
    EXPECT_TRUE(raw[5].starts_with("40000 00 00 00 01")) << raw[5];
}

// The 19-byte read is one short for this protocol. It gets no row but still takes sequence 1, so
// the accepted frame carries 2.
TEST_F(RecorderTest, WithoutErrorRowsRejectsAreOnlyCounted) {
    Recorder recorder = make({&legacyProtocol(), false}, RowFormat::Jsonl);
    ASSERT_TRUE(recorder.begin());
    ASSERT_TRUE(recorder.take(at(5, ByteBuffer(19, 0))));
    ASSERT_TRUE(recorder.take(at(6, ByteBuffer(20, 0))));
    ASSERT_TRUE(recorder.end());
    const auto rows = lines(folder.path() / "rows");
    ASSERT_EQ(rows.size(), 1u) << "no header in JSON lines";
    EXPECT_EQ(nlohmann::json::parse(rows[0])["seq"], 2);
    EXPECT_EQ(recorder.counts().wrongLength, 1u);
    EXPECT_EQ(recorder.counts().rows, 1u);
}

// A frame of the addressed protocol with the raw heading and tilts given.
ByteBuffer frameOf(int heading, int tiltX, int tiltY, std::uint8_t address,
                   std::uint8_t status = 0) {
    ByteBuffer frame(25, 0);
    frame[1] = status;
    frame[3] = address;
    const auto put = [&frame](std::size_t at, int value) {
        // High byte first. Masking the shifted int gives two's complement for negative values:
        // -3143 is stored as F3 B9.
        frame[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        frame[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
    };
    put(9, tiltX);
    put(11, tiltY);
    put(21, heading);
    frame[24] = xor8(std::span(frame).first(24));
    return frame;
}

// Frames no module sends (bytes at a wrong rate that passed the checksum) and,
// with an address, frames of another get no row and are counted apart; a
// soft-iron result carries no address and passes.
TEST_F(RecorderTest, ImplausibleFramesAndOtherAddressesAreLeftOut) {
    const std::vector<ByteBuffer> frames = {
        frameOf(35999, 3142, -3142, 1), // the edges a module reaches
        frameOf(36000, 0, 0, 1),        // heading 360.00
        frameOf(100, -3143, 0, 1),      // tilt beyond -180
        frameOf(100, 0, 3143, 2),       // both: counted as implausible
        frameOf(200, 0, 0, 2),          // another address
        frameOf(300, 0, 0, 7, 171),     // a soft-iron result: byte 3 is its count
    };
    // Accepted, implausible and otherAddress add up to the six frames in each case, so a frame is
    // counted once. Keeping implausible frames gives them rows but does not make them accepted.
    // Frame 3 fails both tests: it counts as implausible, yet with address 1 set it gets no row
    // even when implausible frames are kept.
    const struct {
        FrameFilter filter;
        std::vector<int> rowsOf; // indexes into frames
        std::uint64_t accepted, implausible, otherAddress;
    } cases[] = {
        {{false, std::nullopt}, {0, 4, 5}, 3, 3, 0},
        {{false, 1}, {0, 5}, 2, 3, 1},
        {{true, 1}, {0, 1, 2, 5}, 2, 3, 1},
        {{true, std::nullopt}, {0, 1, 2, 3, 4, 5}, 3, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "keep " << c.filter.keepImplausible << ", address "
                                          << (c.filter.address ? int(*c.filter.address) : -1));
        // The list belongs to the fixture and would otherwise carry over the rows of the case
        // before.
        published.clear();
        Recorder recorder = make({&addressedProtocol(), false}, RowFormat::Jsonl);
        recorder.filter(c.filter);
        ASSERT_TRUE(recorder.begin());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            ASSERT_TRUE(recorder.take(at(static_cast<int>(i), frames[i])));
        }
        ASSERT_TRUE(recorder.end());
        std::vector<int> rowsOf;
        for (const std::string& row : lines(folder.path() / "rows")) {
            // Sequences start at 1 and the indexes into frames at 0.
            rowsOf.push_back(nlohmann::json::parse(row)["seq"].get<int>() - 1);
        }
        EXPECT_EQ(rowsOf, c.rowsOf);
        EXPECT_EQ(published.size(), c.rowsOf.size()) << "what has a row is published";
        const LogCounts& counts = recorder.counts();
        EXPECT_EQ(counts.accepted, c.accepted);
        EXPECT_EQ(counts.implausible, c.implausible);
        EXPECT_EQ(counts.otherAddress, c.otherAddress);
        EXPECT_EQ(counts.rows, c.rowsOf.size());
        EXPECT_EQ(lines(folder.path() / "raw").size(), 2 + frames.size()) << "raw keeps all";
        // The next case creates its files under the same names.
        std::filesystem::remove(folder.path() / "rows");
        std::filesystem::remove(folder.path() / "raw");
    }
}

// The frame limit counts accepted frames only.
TEST_F(RecorderTest, TheLimitCountsOnlyAcceptedFrames) {
    Recorder recorder = make({&addressedProtocol(), false}, RowFormat::Csv);
    recorder.stopAfter(1);
    recorder.filter({true, std::nullopt});
    ASSERT_TRUE(recorder.begin());
    // Heading 400.00 is implausible: the filter keeps its row, but the limit of one stays open
    // until the plausible frame comes. The rows file then has the header and both rows.
    ASSERT_TRUE(recorder.take(at(1, frameOf(40000, 0, 0, 1))));
    EXPECT_FALSE(recorder.limitReached());
    ASSERT_TRUE(recorder.take(at(2, frameOf(100, 0, 0, 1))));
    EXPECT_TRUE(recorder.limitReached());
    ASSERT_TRUE(recorder.end());
    EXPECT_EQ(lines(folder.path() / "rows").size(), 3u);
}

// Elapsed time drops the fraction of a second, so 3.9 s shows as 03, and the rate has one decimal.
// The implausible and other-address counts are left out while they are zero.
TEST(ProgressLine, SaysWhatWasTakenAndThePointIsAFullStop) {
    LogCounts counts;
    counts.accepted = 1234;
    counts.wrongLength = 2;
    counts.badChecksum = 1;
    counts.rows = 1236;
    EXPECT_EQ(progressLine(counts, hours(1) + minutes(2) + seconds(3) + milliseconds(900), 85.04),
              "01:02:03  1234 frames  85.0/s  rejected: 2 length, 1 checksum  1236 rows");
    counts.implausible = 11;
    counts.otherAddress = 3;
    EXPECT_EQ(progressLine(counts, seconds(5), 1),
              "00:00:05  1234 frames  1.0/s  rejected: 2 length, 1 checksum, 11 implausible, 3 "
              "other address  1236 rows");
}

} // namespace
} // namespace compass::logger
