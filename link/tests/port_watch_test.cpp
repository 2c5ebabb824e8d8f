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

// A device as a port entry leads to it: the entry's name, what the system
// would say of the node, and who else uses it.
struct FakeDevice {
    std::string entry;
    DeviceFacts facts;
    TerminalUse use;
};

FakeDevice pty(std::uint32_t minor, TerminalUse use = {}) {
    return {"ports/com1", DeviceFacts{true, {136, minor}, {}, {}}, use};
}

FakeDevice adapter(std::string serial, std::vector<std::string> byId = {},
                   std::string entry = "ports/com1") {
    return {std::move(entry), DeviceFacts{true, {188, 0}, std::move(byId), std::move(serial)}, {}};
}

FakeDevice node(std::uint32_t major, std::uint32_t minor, std::string entry = "ports/com1") {
    return {std::move(entry), DeviceFacts{true, {major, minor}, {}, {}}, {}};
}

// A link whose devices come and go as the test says; it keeps and judges
// them by the same rule as the real port.
class ComingAndGoingLink : public SerialLink {
public:
    std::map<std::int16_t, FakeDevice> devices;
    bool busy = false; // the device is there but will not open yet
    std::vector<std::int16_t> opens;
    int looks = 0;

    OpenResult open(std::int16_t portNumber) override {
        opens.push_back(portNumber);
        const auto device = devices.find(portNumber);
        if (device == devices.end()) {
            return {PortFailure::NotFound, {}};
        }
        return openOn(device->second);
    }
    OpenResult reopen(std::int16_t portNumber, const KeptDevice& kept) override {
        ++looks;
        const auto device = devices.find(portNumber);
        if (device == devices.end()) {
            return {PortFailure::NotFound, {}};
        }
        const FakeDevice& d = device->second;
        switch (judgeReturn(kept, d.entry, d.facts, d.use)) {
        case Return::Same:
            return openOn(d);
        case Return::Another:
            return {PortFailure::AnotherDevice, {}};
        case Return::Away:
            break;
        }
        return {PortFailure::NotFound, {}};
    }
    std::optional<KeptDevice> openedDevice() const override { return kept_; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void setSettings(const LineSettings&) override {}
    LineSettings settings() const override { return {}; }
    void setReadHandler(std::function<void(LineRead)>) override {}
    void setLostHandler(std::function<void()>) override {}
    bool write(const ByteBuffer&) override { return open_; }

    void unplug() {
        open_ = false;
        devices.erase(1);
    }

private:
    OpenResult openOn(const FakeDevice& device) {
        if (busy) {
            return {PortFailure::InUse, {}};
        }
        open_ = true;
        kept_ = keepDevice(device.entry, device.facts);
        return {};
    }

    bool open_ = false;
    std::optional<KeptDevice> kept_;
};

// What happens between the loss and the looks, as a test scripts it.
enum class While { Nothing, Click, NumberChanged, Busy };

enum class Outcome {
    Reopens,
    StaysAway,  // nothing said: the name is not back
    AnotherOne, // the name is back on another device: said once, not opened
};

struct Case {
    const char* name;
    FakeDevice atOpen;
    std::optional<FakeDevice> cameBack; // what port 1 names after the loss
    While meanwhile;
    Outcome outcome;
};

const std::string kByIdA = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

const Case kCases[] = {
    {"SameLinkBack", pty(3), pty(3), While::Nothing, Outcome::Reopens},
    {"SameAdapterBack", adapter("A50285BI", {kByIdA}), adapter("A50285BI", {kByIdA}),
     While::Nothing, Outcome::Reopens},
    {"AnotherAdapterTakesTheName", adapter("A50285BI", {kByIdA}), adapter("FT99ZZ"), While::Nothing,
     Outcome::AnotherOne},
    {"AStaleByIdLinkLendsNoName", adapter("A50285BI", {kByIdA}), adapter("FT99ZZ", {kByIdA}),
     While::Nothing, Outcome::AnotherOne},
    {"AnAdapterWithoutSerialForOneThatHadOne", adapter("A50285BI", {kByIdA}), adapter(""),
     While::Nothing, Outcome::AnotherOne},
    {"TheLinkGoneTheNumberNamesABuiltInPort", pty(3), node(4, 64, "/dev/ttyS0"), While::Nothing,
     Outcome::StaysAway},
    {"TheLinkGoneTheNumberNamesAnAdapter", adapter("A50285BI", {kByIdA}),
     adapter("A50285BI", {kByIdA}, "/dev/ttyUSB0"), While::Nothing, Outcome::StaysAway},
    {"AnotherPseudoTerminalUnderTheLink", pty(3), pty(4), While::Nothing, Outcome::AnotherOne},
    {"TheFreedTerminalIsAShells", pty(3), pty(3, {.controlsASession = true}), While::Nothing,
     Outcome::AnotherOne},
    {"TheFreedTerminalIsHeldByAnotherProgram", pty(3), pty(3, {.heldByOthers = true}),
     While::Nothing, Outcome::AnotherOne},
    {"TheLinkLeadsToPtmx", pty(3), node(5, 2), While::Nothing, Outcome::AnotherOne},
    {"TheLinkLeadsToTheControllingTerminal", pty(3), node(5, 0), While::Nothing,
     Outcome::AnotherOne},
    {"TheLinkLeadsToAVirtualConsole", pty(3), node(4, 1), While::Nothing, Outcome::AnotherOne},
    {"NothingComesBack", pty(3), std::nullopt, While::Nothing, Outcome::StaysAway},
    {"AClickStopsTheWait", pty(3), pty(3), While::Click, Outcome::StaysAway},
    {"ANewNumberStopsTheWait", pty(3), pty(3), While::NumberChanged, Outcome::StaysAway},
    {"ThereButNotReadyYet", pty(3), pty(3), While::Busy, Outcome::Reopens},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class PortWatch : public ::testing::TestWithParam<Case> {};

TEST_P(PortWatch, ReopensOnlyTheSameDeviceOnce) {
    const Case& c = GetParam();
    ComingAndGoingLink link;
    link.devices[1] = c.atOpen;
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
    int told = 0;
    for (const auto at : {4300ms, 5400ms, 6500ms}) {
        if (const auto update = panel.watchLostDevice(t0 + at)) {
            ++reopened;
            EXPECT_EQ(update->text, std::string()) << "as a click clears the label";
        }
        told += panel.takeAnotherDeviceNews() ? 1 : 0;
    }
    const bool reopens = c.outcome == Outcome::Reopens;
    EXPECT_EQ(reopened, reopens ? 1 : 0);
    EXPECT_EQ(told, c.outcome == Outcome::AnotherOne ? 1 : 0) << "said once in a wait";
    EXPECT_EQ(link.isOpen(), reopens);
    EXPECT_EQ(panel.caption(), reopens ? "关闭串口" : "打开串口");
    EXPECT_EQ(panel.lamp(), reopens ? PortLamp::Red : PortLamp::Off);
    EXPECT_EQ(panel.waitingForDevice(), !reopens && c.meanwhile == While::Nothing);
}

std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(LostDevice, PortWatch, ::testing::ValuesIn(kCases), caseName);

} // namespace
} // namespace compass
