// What the traffic view hears from compass20: a frame has no checksum here,
// so a read is good, suspect or of the wrong length; a command is one byte.
#include "compass20/command_buttons.h"
#include "compass20/console20.h"
#include "drive_c_folder.h"
#include "fake_link.h"
#include "protocol20/legacy_description.h"
#include "traffic_view/traffic_log.h"

#include <gtest/gtest.h>

namespace compass::testing {
namespace {

TEST(TrafficFeed20, EachReadAndEachCommandByteWithItsKind) {
    DriveCFolder root;
    FakeLink link;
    Console20 console(link, root.folders(), [] { return LocalDateTime{2009, 5, 12, 14, 5, 0}; });
    TrafficLog log([](LineClock::time_point) { return TimeOfDayMs{0}; });
    console.addSink(log);
    console.start();
    console.portButton();
    ASSERT_TRUE(link.isOpen());

    ModuleSample sample;
    sample.headingHundredths = 4530;
    const ByteBuffer good = legacyProtocol().encode(sample);
    sample.headingHundredths = 36000; // no module reads a full circle
    const ByteBuffer suspect = legacyProtocol().encode(sample);
    link.feed(good);
    link.feed(suspect);
    link.feed(ByteBuffer(19, 0x11));
    const LegacyButton* rate = findLegacyButton(compass20::Control::Rate1);
    ASSERT_NE(rate, nullptr);
    console.press(*rate);

    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(trafficLineText(log.line(0)), "00:00:00.000  正确      " + paddedHex(good));
    EXPECT_EQ(trafficLineText(log.line(1)), "00:00:00.000  可疑      " + paddedHex(suspect));
    EXPECT_EQ(trafficLineText(log.line(2)),
              "00:00:00.000  长度错误  " + paddedHex(ByteBuffer(19, 0x11)));
    ASSERT_EQ(link.written.size(), 1u);
    EXPECT_EQ(log.line(3).kind, TrafficKind::Sent);
    EXPECT_EQ(log.line(3).bytes, link.written[0]);
    console.removeSink(log);
}

} // namespace
} // namespace compass::testing
