// What the traffic view hears from compass25: every read with its kind and
// its bytes as they came, and every command that went out, in order.
#include "console25_fixture.h"
#include "traffic_view/traffic_log.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass::testing {
namespace {

using compass25::Control;

using namespace std::chrono_literals;

// Registers a traffic log as a sink and renders its lines, with a clock that makes the time column
// predictable.
class TrafficFeed25 : public Console25Test {
protected:
    void SetUp() override {
        // The base set-up has to run first, since the console the log is added to comes from it.
        Console25Test::SetUp();
        console->addSink(log);
    }
    // The log is a member of this derived class and is destroyed before the base's members, so it
    // is taken off the console while both still exist.
    void TearDown() override { console->removeSink(log); }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < log.size(); ++i) {
            out.push_back(trafficLineText(log.line(i)));
        }
        return out;
    }

    const LineClock::time_point t0 = LineClock::time_point{} + 100s;
    // 08:00:00.000 at t0, one millisecond a millisecond.
    TrafficLog log{[this](LineClock::time_point at) {
        // Eight hours are 28,800,000 ms, so a read at t0 + 7ms gives 28,800,007, shown as
        // 08:00:00.007. The lambda reads t0 through this when it is called.
        return static_cast<TimeOfDayMs>(
            8 * 3'600'000 + std::chrono::duration_cast<std::chrono::milliseconds>(at - t0).count());
    }};
};

TEST_F(TrafficFeed25, EachReadHasItsKindAndItsBytes) {
    const Frame good = Frame().heading(4530).tilts(10, -10);
    // 36000 is 360.00 degrees, so a full circle itself already counts as doubtful.
    const Frame pastACircle = Frame().heading(36000); // passes the checksum, no module sends it
    // 3143 thousandths of a radian are about 180.08 degrees, just past half a turn.
    const Frame tiltBeyondHalfATurn = Frame().tilts(3143, 0); // likewise
    link.feedAt(good.bytes(), t0 + 1ms);
    link.feedAt(pastACircle.bytes(), t0 + 2ms);
    link.feedAt(tiltBeyondHalfATurn.bytes(), t0 + 3ms);
    link.feedAt(good.withBadChecksum(), t0 + 4ms);
    link.feedAt(ByteBuffer{0x0A, 0x1F, 0x00}, t0 + 5ms);
    link.feedAt(ByteBuffer(26, 0xFF), t0 + 6ms);

    const std::vector<std::string> shown = lines();
    ASSERT_EQ(shown.size(), 6u);
    // The kind is padded so that the bytes line up: six spaces after two wide characters, two
    // after four.
    EXPECT_EQ(shown[0], "08:00:00.001  正确      " + paddedHex(good.bytes()));
    EXPECT_EQ(shown[1], "08:00:00.002  可疑      " + paddedHex(pastACircle.bytes()));
    EXPECT_EQ(shown[2], "08:00:00.003  可疑      " + paddedHex(tiltBeyondHalfATurn.bytes()));
    EXPECT_EQ(shown[3], "08:00:00.004  校验错误  " + paddedHex(good.withBadChecksum()));
    EXPECT_EQ(shown[4], "08:00:00.005  长度错误  0A 1F 00");
    EXPECT_EQ(log.line(5).kind, TrafficKind::WrongLength);
    EXPECT_EQ(log.line(5).bytes, ByteBuffer(26, 0xFF));
}

TEST_F(TrafficFeed25, CommandsThatWentOutAreSentLinesBetweenTheReads) {
    // Reads bring their own arrival time, but a command is stamped from the console's line clock,
    // so that clock is fixed to make the sent line's time known.
    console->setLineClock([this] { return t0 + 7ms; });
    link.feedAt(Frame().bytes(), t0 + 1ms);
    press(Control::HardIronStart); // "开始硬磁标定"
    // The text change alone sends nothing; the command goes out with writeAddress and becomes the
    // second written entry.
    console->addressTextChanged("5");
    console->writeAddress();
    link.forceOpen(false);
    press(Control::HardIronEnd); // not sent: no line

    ASSERT_EQ(link.written.size(), 2u);
    // One read and two commands. The press on the closed link adds neither a written command nor a
    // line.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.line(0).kind, TrafficKind::Good);
    EXPECT_EQ(trafficLineText(log.line(1)),
              "08:00:00.007  发送      " + paddedHex(link.written[0]));
    EXPECT_EQ(log.line(2).kind, TrafficKind::Sent);
    EXPECT_EQ(log.line(2).bytes, link.written[1]);
}

} // namespace
} // namespace compass::testing
