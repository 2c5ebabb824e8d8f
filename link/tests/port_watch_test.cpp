// The port row after its device went away: it looks for the same device about
// once a second and opens it again as a click would.
#include "link/port_panel.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace compass {
namespace {

using namespace std::chrono_literals;

// A link whose devices come and go as the test says.
class ComingAndGoingLink : public SerialLink {
public:
    std::map<std::int16_t, DevicePresence> devices;
    bool busy = false; // the device is there but will not open yet
    std::vector<std::int16_t> opens;
    mutable int looks = 0;

    OpenResult open(std::int16_t portNumber) override {
        opens.push_back(portNumber);
        const auto device = devices.find(portNumber);
        if (device == devices.end() || !device->second.present) {
            return {PortFailure::NotFound, {}};
        }
        if (busy) {
            return {PortFailure::InUse, {}};
        }
        open_ = true;
        return {};
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void setSettings(const LineSettings&) override {}
    LineSettings settings() const override { return {}; }
    void setReadHandler(std::function<void(LineRead)>) override {}
    void setLostHandler(std::function<void()>) override {}
    DevicePresence presence(std::int16_t portNumber) const override {
        ++looks;
        const auto device = devices.find(portNumber);
        return device == devices.end() ? DevicePresence{} : device->second;
    }
    bool write(const ByteBuffer&) override { return open_; }

    void unplug() {
        open_ = false;
        devices.erase(1);
    }

private:
    bool open_ = false;
};

// What happens between the loss and the looks, as a test scripts it.
enum class While { Nothing, Click, NumberChanged, Busy };

struct Case {
    const char* name;
    std::string identityAtOpen;
    std::optional<DevicePresence> cameBack; // what port 1 names after the loss
    While meanwhile;
    bool reopens;
};

const Case kCases[] = {
    {"SameLinkBack", "", DevicePresence{true, "", "ports/com1"}, While::Nothing, true},
    {"SameAdapterBack", "usb:0403:6001:A50285BI",
     DevicePresence{true, "usb:0403:6001:A50285BI", "ports/com1"}, While::Nothing, true},
    {"AnotherAdapterTakesTheName", "usb:0403:6001:A50285BI",
     DevicePresence{true, "usb:0403:6001:FT99ZZ", "ports/com1"}, While::Nothing, false},
    {"AdapterWithoutAnIdentityForOneThatHadOne", "by-id:usb-FTDI_A50285BI-if00-port0",
     DevicePresence{true, "", "ports/com1"}, While::Nothing, false},
    {"TheLinkGoneTheNumberNamesABuiltInPort", "", DevicePresence{true, "", "/dev/ttyS0"},
     While::Nothing, false},
    {"NothingComesBack", "", std::nullopt, While::Nothing, false},
    {"AClickStopsTheWait", "", DevicePresence{true, "", "ports/com1"}, While::Click, false},
    {"ANewNumberStopsTheWait", "", DevicePresence{true, "", "ports/com1"}, While::NumberChanged,
     false},
    {"ThereButNotReadyYet", "", DevicePresence{true, "", "ports/com1"}, While::Busy, true},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class PortWatch : public ::testing::TestWithParam<Case> {};

TEST_P(PortWatch, ReopensOnlyTheSameDeviceOnce) {
    const Case& c = GetParam();
    ComingAndGoingLink link;
    link.devices[1] = DevicePresence{true, c.identityAtOpen, "ports/com1"};
    PortPanel panel(link, PortRowStyle{.clickClearsFailure = true});
    ASSERT_EQ(panel.click("1").text, std::string());
    const auto lost = panel.deviceLost();
    link.unplug();
    ASSERT_EQ(lost.text, std::string("串口不存在"));
    EXPECT_TRUE(panel.waitingForDevice());
    link.looks = 0; // the open took its identity

    const LineClock::time_point t0{};
    // While the device is away, looks find nothing, and none comes sooner
    // than a period after the one before.
    for (const auto at : {0ms, 400ms, 999ms, 1000ms, 1500ms, 2100ms}) {
        EXPECT_FALSE(panel.watchLostDevice(t0 + at)) << at.count();
    }
    EXPECT_EQ(link.looks, 2) << "at 1000 ms and 2100 ms";
    EXPECT_EQ(panel.caption(), "打开串口");

    if (c.cameBack) {
        link.devices[1] = *c.cameBack;
    }
    switch (c.meanwhile) {
    case While::Click:
        link.devices.erase(1); // the click finds no device, as at the bench before the plug
        panel.click("1");
        if (c.cameBack) {
            link.devices[1] = *c.cameBack;
        }
        break;
    case While::NumberChanged:
        panel.portNumberChanged();
        break;
    case While::Busy:
        link.busy = true;
        EXPECT_FALSE(panel.watchLostDevice(t0 + 3200ms)) << "not ready: waits on";
        EXPECT_EQ(panel.caption(), "打开串口");
        link.busy = false;
        break;
    case While::Nothing:
        break;
    }

    int reopened = 0;
    for (const auto at : {4300ms, 5400ms, 6500ms}) {
        if (const auto update = panel.watchLostDevice(t0 + at)) {
            ++reopened;
            EXPECT_EQ(update->text, std::string()) << "as a click clears the label";
        }
    }
    EXPECT_EQ(reopened, c.reopens ? 1 : 0);
    EXPECT_EQ(link.isOpen(), c.reopens);
    EXPECT_EQ(panel.caption(), c.reopens ? "关闭串口" : "打开串口");
    EXPECT_EQ(panel.lamp(), c.reopens ? PortLamp::Red : PortLamp::Off);
    EXPECT_EQ(panel.waitingForDevice(), !c.reopens && c.meanwhile == While::Nothing);
}

std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(LostDevice, PortWatch, ::testing::ValuesIn(kCases), caseName);

} // namespace
} // namespace compass
