#include "link/same_device.h"

#include <gtest/gtest.h>

// The device of a run in words, as compass-log's raw header and summary
// give it.
namespace compass {
namespace {

TEST(DeviceInWords, NumberKindAndIdentity) {
    const struct {
        KeptDevice device;
        const char* words;
    } cases[] = {
        {{"/dev/ttyUSB0",
          {188, 0},
          DeviceKind::SerialLine,
          {"usb-FTDI_FT232R_A50285BI-if00-port0", "A50285BI"}},
         "188:0 serial line, by-id usb-FTDI_FT232R_A50285BI-if00-port0, USB serial A50285BI"},
        {{"/dev/pts/3", {136, 3}, DeviceKind::PseudoTerminal, {}}, "136:3 pseudo-terminal"},
        // Windows numbers no device: a COM port is its name alone.
        {{"COM5", {}, DeviceKind::SerialLine, {}}, "serial line"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describeDevice(c.device), c.words) << c.device.entry;
    }
}

} // namespace
} // namespace compass
