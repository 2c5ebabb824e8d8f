/*
 * Feeds hand-made timed reads to a Recorder and checks them against the rows file, the raw file,
 * the published messages and the counts. The fixture builds the recorder on two files in a test
 * folder and turns millisecond offsets into arrival times. Its tests call begin(), then take() for
 * the reads, then end(), and read the files back only after that. A last test checks the progress
 * line from counts alone.
 */
#include "compass20/legacy_description.h"
#include "console_common/bytes.h"
#include "logger/recorder.h"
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

// The line ends are left off, and a last line without one still counts. A file that does not open
// gives no lines.
std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

// The checksum, the XOR of bytes 0 to 23, goes in last because it covers the other two. Byte 22 is
// the low byte of the heading in hundredths of a degree: 10 reads as 0.10.
ByteBuffer goodFrame(std::uint8_t heading) {
    ByteBuffer frame(25, 0);
    frame[3] = 1;
    frame[22] = heading;
    frame[24] = xor8(std::span(frame).first(24));
    return frame;
}

class RecorderTest : public ::testing::Test {
protected:
    Recorder make(RowLayout layout, RowFormat format) {
        auto rows = OutputStream::create(folder.path() / "rows");
        auto raw = OutputStream::create(folder.path() / "raw");
        // Ties 2025-12-22T10:03:21 UTC to the steady time start, so a read at 10 ms gets a row
        // time ending in 21.010.
        Recorder recorder(layout, format, std::move(std::get<OutputStream>(rows)),
                          ArrivalClock(WallClock::time_point(seconds(1766397801)), start));
        RawWriter writer(std::move(std::get<OutputStream>(raw)));
        EXPECT_TRUE(writer.writeHeader({{"protocol", "25"}}));
        recorder.keepRaw(std::move(writer));
        recorder.publishTo([this](const std::string& json) { published.push_back(json); });
        return recorder;
    }
    TimedRead at(int ms, ByteBuffer bytes) { return {std::move(bytes), start + milliseconds(ms)}; }

    testing::TestFolder folder;
    SteadyClock::time_point start = SteadyClock::time_point(seconds(100));
    std::vector<std::string> published;
};

TEST_F(RecorderTest, FramesRejectsAndTheLimit) {
    ByteBuffer badSum = goodFrame(9);
    badSum[24] ^= 0xFF;
    Recorder recorder = make({&addressedProtocol(), true}, RowFormat::Csv);
    // The limit counts accepted frames, not reads: the two rejects do not use it up, and the
    // fourth read reaches it.
    recorder.stopAfter(2);
    ASSERT_TRUE(recorder.begin());
    const std::vector<TimedRead> reads = {at(10, goodFrame(10)), at(20, ByteBuffer(7, 1)),
                                          at(30, badSum), at(40, goodFrame(20)),
                                          at(50, goodFrame(30))};
    for (const TimedRead& read : reads) {
        // The fifth read comes after the limit; take() still returns true for it.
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
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows[0].starts_with("time,seq,status,") && rows[0].ends_with(",error,length"));
    EXPECT_TRUE(rows[1].starts_with("2025-12-22T10:03:21.010+00:00,1,0,1,0.10,")) << rows[1];
    EXPECT_TRUE(rows[1].ends_with(",,")) << rows[1];
    // Eleven empty cells stand for the columns from status to cal_score, before the kind and the
    // length in bytes.
    EXPECT_EQ(rows[2], "2025-12-22T10:03:21.020+00:00,2,,,,,,,,,,,,length,7");
    EXPECT_EQ(rows[3], "2025-12-22T10:03:21.030+00:00,3,,,,,,,,,,,,checksum,25");
    EXPECT_TRUE(rows[4].starts_with("2025-12-22T10:03:21.040+00:00,4,0,1,0.20,")) << rows[4];

    // Only accepted frames are published, as their JSON rows.
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(published[1])["heading"], 0.2);
    // seq numbers the rejected reads too, so the second accepted frame has 4.
    EXPECT_EQ(nlohmann::json::parse(published[1])["seq"], 4);

    // The raw file holds every read taken, rejected ones too, at its offset.
    const auto raw = lines(folder.path() / "raw");
    ASSERT_EQ(raw.size(), 6u);
    EXPECT_EQ(raw[0], kRawMagic);
    // Offsets are in microseconds from start: 20 ms gives 20000. Two header lines come first, so
    // the second read is at index 3.
    EXPECT_EQ(raw[3], "20000 01 01 01 01 01 01 01");
    EXPECT_TRUE(raw[5].starts_with("40000 00 00 00 01")) << raw[5];
}

TEST_F(RecorderTest, WithoutErrorRowsRejectsAreOnlyCounted) {
    Recorder recorder = make({&legacyProtocol(), false}, RowFormat::Jsonl);
    ASSERT_TRUE(recorder.begin());
    ASSERT_TRUE(recorder.take(at(5, ByteBuffer(19, 0))));
    ASSERT_TRUE(recorder.take(at(6, ByteBuffer(20, 0))));
    ASSERT_TRUE(recorder.end());
    const auto rows = lines(folder.path() / "rows");
    ASSERT_EQ(rows.size(), 1u) << "no header in JSON lines";
    // The rejected 19-byte read took number 1; the gap is its only trace in the rows.
    EXPECT_EQ(nlohmann::json::parse(rows[0])["seq"], 2);
    EXPECT_EQ(recorder.counts().wrongLength, 1u);
    EXPECT_EQ(recorder.counts().rows, 1u);
}

TEST(ProgressLine, SaysWhatWasTakenAndThePointIsAFullStop) {
    LogCounts counts;
    counts.accepted = 1234;
    counts.wrongLength = 2;
    counts.badChecksum = 1;
    counts.rows = 1236;
    // The 900 ms are cut off, not rounded up to a fourth second.
    EXPECT_EQ(progressLine(counts, hours(1) + minutes(2) + seconds(3) + milliseconds(900), 85.04),
              "01:02:03  1234 frames  85.0/s  rejected: 2 length, 1 checksum  1236 rows");
}

} // namespace
} // namespace compass::logger
