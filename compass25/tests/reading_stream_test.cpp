// What a sink added to compass25 hears: every good frame once with its arrival
// time, every rejected read with its kind, the start of a calibration and the
// frame record as it grows.
#include "console25_fixture.h"
#include "platform/utf8_path.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass::testing {
namespace {

using compass25::Control;

using namespace std::chrono_literals;

// Keeps what it hears in one list per kind of news, so a test can feed several reads first and
// check number, order and content afterwards.
struct HeardSink : ReadingSink {
    struct Good {
        LineClock::time_point arrival;
        CommonReading reading;
        std::uint8_t address; // from the protocol's own reading
        std::size_t frameLength;
    };
    std::vector<Good> good;
    std::vector<RejectedRead> rejectedReads;
    std::vector<CalibrationKind> calibrations;
    std::vector<RecordNews> records;
    // Starts true and is only ever ANDed, so one wrong answer sticks. With no accepted frame it
    // stays true, which is why the test checks the number of good frames first.
    bool ownOfAnotherTypeIsNull = true;

    void accepted(const AcceptedReading& r) override {
        // own<T>() gives a pointer to the protocol's own reading, or null when T is another type.
        // A failed ASSERT_NE leaves only this callback, so nothing is pushed and the size check in
        // the test fails too.
        const TelemetryReading* own = r.own<TelemetryReading>();
        ASSERT_NE(own, nullptr);
        ownOfAnotherTypeIsNull = ownOfAnotherTypeIsNull && r.own<CommonReading>() == nullptr;
        good.push_back({r.arrival, r.reading, own->address, r.frame.size()});
    }
    void rejected(const RejectedRead& r) override { rejectedReads.push_back(r); }
    void calibrationStarted(CalibrationKind kind) override { calibrations.push_back(kind); }
    void recordWritten(const RecordNews& news) override { records.push_back(news); }
};

class ReadingStream25 : public Console25Test {
protected:
    HeardSink sink;
    // Well away from the clock's epoch, so an arrival time that was never filled in cannot match
    // it.
    const LineClock::time_point t1 = LineClock::time_point{} + 100s;
};

TEST_F(ReadingStream25, GoodFramesAndRejectedReadsGoOutOnce) {
    console->addSink(sink);
    const Frame good = Frame()
                           .address(7)
                           .tilts(1234, -567)
                           .fields(1000, -2000, 3000)
                           .heading(4530)
                           .temperature(-5);
    // Three reads, one for each outcome: a good frame, the same 25 bytes with a wrong checksum,
    // and 24 bytes, one short of a frame. The differing arrival times show that each time stays
    // with its own read.
    link.feedAt(good.bytes(), t1);
    link.feedAt(good.withBadChecksum(), t1 + 10ms);
    link.feedAt(ByteBuffer(24, 0), t1 + 20ms);

    ASSERT_EQ(sink.good.size(), 1u);
    const HeardSink::Good& g = sink.good[0];
    EXPECT_EQ(g.arrival, t1);
    EXPECT_EQ(g.address, 7);
    EXPECT_EQ(g.frameLength, 25u);
    EXPECT_TRUE(sink.ownOfAnotherTypeIsNull);
    // The same numbers the readouts show.
    EXPECT_EQ(console->readouts().tiltX, format0_000(g.reading.tiltX));
    EXPECT_EQ(console->readouts().tiltY, format0_000(g.reading.tiltY));
    EXPECT_EQ(console->readouts().fieldX, format0_0000(g.reading.fieldX));
    EXPECT_EQ(console->readouts().fieldY, format0_0000(g.reading.fieldY));
    EXPECT_EQ(console->readouts().fieldZ, format0_0000(g.reading.fieldZ));
    EXPECT_EQ(console->readouts().temperature, "-5");
    // The sink gets the heading in degrees, not the raw hundredths: 4530 becomes 45.3.
    EXPECT_DOUBLE_EQ(g.reading.heading, 45.3);

    ASSERT_EQ(sink.rejectedReads.size(), 2u);
    EXPECT_EQ(sink.rejectedReads[0].kind, Rejection::Kind::Checksum);
    EXPECT_EQ(sink.rejectedReads[0].length, 25u);
    EXPECT_EQ(sink.rejectedReads[0].arrival, t1 + 10ms);
    EXPECT_EQ(sink.rejectedReads[1].kind, Rejection::Kind::Length);
    EXPECT_EQ(sink.rejectedReads[1].length, 24u);
    EXPECT_EQ(console->counts().accepted, 1u);
    EXPECT_EQ(console->counts().checksumError, 1u);
    EXPECT_EQ(console->counts().wrongLength, 1u);

    // Removing the sink must not stop the console itself: the next frame raises accepted to 2
    // while the sink's list stays at 1.
    console->removeSink(sink);
    link.feedAt(good.bytes(), t1 + 30ms);
    EXPECT_EQ(sink.good.size(), 1u) << "a removed sink hears nothing more";
    EXPECT_EQ(console->counts().accepted, 2u);
}

TEST_F(ReadingStream25, CalibrationStartsWhenTheirCommandWentOut) {
    console->addSink(sink);
    press(Control::HardIronStart); // "开始硬磁标定"
    press(Control::SoftIronStart); // "开始软磁标定"
    press(Control::HardIronEnd);   // "结束硬磁标定" starts nothing
    // With the link closed the same button that started a calibration above must report nothing,
    // since the news depends on the command going out and not on the press.
    link.forceOpen(false);
    press(Control::HardIronStart); // not sent: nothing started
    EXPECT_EQ(sink.calibrations,
              (std::vector<CalibrationKind>{CalibrationKind::HardIron, CalibrationKind::SoftIron}));
}

TEST_F(ReadingStream25, TheFrameRecordSaysTheLinesItHolds) {
    console->addSink(sink);
    // Three lines from an earlier session. Binary mode keeps the CR LF pairs as written, and the
    // temporary stream closes at the end of this statement, so the file is complete before the
    // console counts it.
    std::ofstream(frameRecord(), std::ios::binary) << "a\r\nb\r\nc\r\n";
    link.feed(Frame().bytes());
    EXPECT_TRUE(sink.records.empty()) << "no record is kept before 停止保存数据";
    console->startRecording();
    link.feed(Frame().bytes());
    link.feed(Frame().bytes());
    // One report comes from startRecording, with the 3 lines already there, and one from each of
    // the two frames after it, with 4 and 5. The frame fed before recording adds neither a report
    // nor a line.
    ASSERT_EQ(sink.records.size(), 3u);
    EXPECT_EQ(sink.records[0].fileName, "QM7160记录数据.txt");
    EXPECT_EQ(sink.records[0].lines, 3u);
    EXPECT_EQ(sink.records[2].lines, 5u);
    EXPECT_EQ(console->health().recordText(), "记录: QM7160记录数据.txt  5 行");
}

// The frame record reports its line while the frame is still on its way: a
// view added after it hears the frame first, then the line that records it.
TEST_F(ReadingStream25, AViewHearsAFrameBeforeTheRecordLineOfIt) {
    // Both callbacks write to one list, because separate lists would lose the order between a
    // frame and its line.
    struct OrderSink : ReadingSink {
        std::vector<std::string> heard;
        void accepted(const AcceptedReading&) override { heard.push_back("frame"); }
        void recordWritten(const RecordNews& news) override {
            heard.push_back("line " + std::to_string(news.lines));
        }
    } view;
    console->addSink(view);
    console->startRecording();
    link.feed(Frame().bytes());
    link.feed(Frame().bytes());
    EXPECT_EQ(view.heard,
              (std::vector<std::string>{"line 0", "frame", "line 1", "frame", "line 2"}));
}

} // namespace
} // namespace compass::testing
