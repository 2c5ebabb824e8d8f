/*
 * Drives a port row with scripted clicks, number changes and lost devices, and compares its
 * caption, lamp, failure label and the port behind it after each step. ScriptedLink takes the
 * place of the serial port: it hands out queued results, records the open attempts and remembers
 * which number is open. The scenario table feeds one parameterized test, which queues the outcome
 * before a click and applies the returned update to a label of its own. The separate tests after
 * it cover the tooltips and the baud list.
 */
#include "link/port_panel.h"

#include <cstdint>
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace compass {
namespace {

// A port whose opens succeed or fail as the test scripts them.
class ScriptedLink : public SerialLink {
public:
    std::deque<OpenResult> results; // one per coming open; success when empty
    std::vector<std::int16_t> opens;
    int closes = 0;
    // The number that is open now. The tests read it directly, so they see the state of the port
    // itself and not what the panel says about it.
    std::optional<std::int16_t> openOn;
    LineSettings setting;

    // Records the attempt before its outcome is known, so opens also holds the numbers that
    // failed. With an empty queue the default result counts as a success.
    OpenResult open(std::int16_t portNumber) override {
        opens.push_back(portNumber);
        OpenResult result;
        if (!results.empty()) {
            result = results.front();
            results.pop_front();
        }
        if (result.ok()) {
            openOn = portNumber;
        }
        return result;
    }
    void close() override {
        ++closes;
        openOn.reset();
    }
    bool isOpen() const override { return openOn.has_value(); }
    // Storing a setting leaves openOn alone, which lets the baud test tell a changed rate from a
    // port that was closed and opened again.
    void setSettings(const LineSettings& settings) override { setting = settings; }
    LineSettings settings() const override { return setting; }
    void setReadHandler(std::function<void(LineRead)>) override {}
    // The handlers are dropped because nothing here calls back; a test reports a lost device by
    // calling deviceLost on the panel itself.
    void setLostHandler(std::function<void()>) override {}
    std::string deviceName(std::int16_t portNumber) const override {
        return portNumber == 3 ? "/dev/ttyUSB2" : "";
    }
    bool write(const ByteBuffer&) override { return isOpen(); }

    // The port goes away without a call to close, as when a device is pulled out.
    void unplug() { openOn.reset(); }
};

constexpr auto kNone = PortFailure::None;
constexpr auto kNotFound = PortFailure::NotFound;
constexpr auto kInUse = PortFailure::InUse;
constexpr auto kOther = PortFailure::Other;

enum class Event { Click, NumberChanged, Unplug };

// One action and the state expected after it. The port number is the text as typed in the box, so
// that rounding, blanks and overflow can be tested too.
struct Step {
    Event event;
    const char* portNumber = "1";
    PortFailure outcome = kNone; // of the open this click makes, if any
    // Expected after the step.
    const char* caption = "";
    PortLamp lamp = PortLamp::Black;
    // Can differ from what the caption suggests: after a changed number the caption offers to
    // open, while the old port is still open in the link.
    std::optional<std::int16_t> openOn;
    const char* label = "";
};

struct Scenario {
    const char* name;
    PortRowStyle style;
    std::vector<Step> steps;
    std::vector<std::int16_t> opens; // every open attempt, in order
};

// A click that clears the failure label, and one that leaves it.
constexpr PortRowStyle kClears{.clickClearsFailure = true};
constexpr PortRowStyle kKeeps{.clickClearsFailure = false};
// The caption names what the next click will do, so the open text goes with a row that counts as
// closed.
constexpr const char* kOpenText = "打开串口";
constexpr const char* kCloseText = "关闭串口";
using L = PortLamp;

// Numbers are rounded with halves going to the even neighbour: 3.5 opens port 4 and 2.5 opens port
// 2. Blanks are dropped, so " 1 2" is 12, and an empty or wordy box gives 0, which is still tried.
// 40000 and -32769 don't fit 16 bits, so no open is attempted. A click on an open row closes it
// whatever the box holds. After a changed number the next click opens again instead: 1, change, 2
// gives the attempts 1 and 2 and leaves only 2 open.
const Scenario kScenarios[] = {
    {"OpenThenClose",
     kClears,
     {{Event::Click, "1", kNone, kCloseText, L::Red, 1, ""},
      {Event::Click, "1", kNone, kOpenText, L::Off, std::nullopt, ""}},
     {1}},
    {"FailedOpenTellsClosed",
     kClears,
     {{Event::Click, "7", kNotFound, kOpenText, L::Off, std::nullopt, "串口不存在"},
      {Event::Click, "7", kInUse, kOpenText, L::Off, std::nullopt, "串口被占用"},
      {Event::Click, "7", kNone, kCloseText, L::Red, 7, ""}},
     {7, 7, 7}},
    {"UnnamedFailureShowsNothing",
     kClears,
     {{Event::Click, "7", kInUse, kOpenText, L::Off, std::nullopt, "串口被占用"},
      {Event::Click, "7", kOther, kOpenText, L::Off, std::nullopt, "串口被占用"}},
     {7, 7}},
    {"OverflowingNumberOpensNothing",
     kClears,
     {{Event::Click, "40000", kNone, kOpenText, L::Off, std::nullopt, ""},
      {Event::Click, "-32769", kNone, kOpenText, L::Off, std::nullopt, ""}},
     {}},
    {"NumberReadLikeEveryBox",
     kClears,
     {{Event::Click, "3.5", kNone, kCloseText, L::Red, 4, ""},
      {Event::Click, "", kNone, kOpenText, L::Off, std::nullopt, ""},
      {Event::Click, "2.5", kNone, kCloseText, L::Red, 2, ""},
      {Event::Click, "", kNone, kOpenText, L::Off, std::nullopt, ""},
      {Event::Click, "", kNotFound, kOpenText, L::Off, std::nullopt, "串口不存在"},
      {Event::Click, "com", kNotFound, kOpenText, L::Off, std::nullopt, "串口不存在"},
      {Event::Click, " 1 2", kNone, kCloseText, L::Red, 12, ""}},
     {4, 2, 0, 0, 12}},
    {"ChangedNumberMovesThePort",
     kClears,
     {{Event::Click, "1", kNone, kCloseText, L::Red, 1, ""},
      {Event::NumberChanged, "", kNone, kOpenText, L::Off, 1, ""},
      {Event::Click, "2", kNone, kCloseText, L::Red, 2, ""},
      {Event::Click, "2", kNone, kOpenText, L::Off, std::nullopt, ""}},
     {1, 2}},
    {"ChangedNumberThatFailsLeavesBothClosed",
     kClears,
     {{Event::Click, "1", kNone, kCloseText, L::Red, 1, ""},
      {Event::NumberChanged, "", kNone, kOpenText, L::Off, 1, ""},
      {Event::Click, "9", kNotFound, kOpenText, L::Off, std::nullopt, "串口不存在"}},
     {1, 9}},
    {"ChangedBackToTheSameNumberReopensIt",
     kClears,
     {{Event::Click, "1", kNone, kCloseText, L::Red, 1, ""},
      {Event::NumberChanged, "", kNone, kOpenText, L::Off, 1, ""},
      {Event::Click, "1", kNone, kCloseText, L::Red, 1, ""}},
     {1, 1}},
    {"LampBlackUntilTheFirstClick",
     kClears,
     {{Event::NumberChanged, "", kNone, kOpenText, L::Black, std::nullopt, ""},
      {Event::Click, "1", kNotFound, kOpenText, L::Off, std::nullopt, "串口不存在"},
      {Event::NumberChanged, "", kNone, kOpenText, L::Off, std::nullopt, "串口不存在"}},
     {1}},
    {"UnpluggedDevice",
     kClears,
     {{Event::Click, "1", kNone, kCloseText, L::Red, 1, ""},
      {Event::Unplug, "", kNone, kOpenText, L::Off, std::nullopt, "串口不存在"},
      {Event::Click, "1", kNone, kCloseText, L::Red, 1, ""}},
     {1, 1}},
    {"KeptFailureText",
     kKeeps,
     {{Event::Click, "1", kNotFound, kOpenText, L::Off, std::nullopt, "串口不存在"},
      {Event::Click, "1", kNone, kCloseText, L::Red, 1, "串口不存在"},
      {Event::Click, "1", kNone, kOpenText, L::Off, std::nullopt, "串口不存在"},
      {Event::Click, "1", kInUse, kOpenText, L::Off, std::nullopt, "串口被占用"},
      {Event::Click, "1", kOther, kOpenText, L::Off, std::nullopt, "串口被占用"}},
     {1, 1, 1, 1}},
    {"UnpluggedDeviceKeepsItsText",
     kKeeps,
     {{Event::Click, "1", kNone, kCloseText, L::Red, 1, ""},
      {Event::Unplug, "", kNone, kOpenText, L::Off, std::nullopt, "串口不存在"}},
     {1}},
};

// GoogleTest finds this by its name and signature and prints the scenario's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class PortPanelScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(PortPanelScenario, CaptionLampPortAndLabel) {
    const Scenario& scenario = GetParam();
    ScriptedLink link;
    PortPanel panel(link, scenario.style);
    std::string label;
    // An update without a text leaves the label as it is, while an empty text clears it. The
    // difference matters for a failure without a name of its own, after which 串口被占用 stays on show.
    const auto apply = [&label](const FailureLabelUpdate& update) {
        if (update.text) {
            label = *update.text;
        }
    };
    EXPECT_EQ(panel.caption(), kOpenText);
    EXPECT_EQ(panel.lamp(), PortLamp::Black);

    int index = 0;
    for (const Step& step : scenario.steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.event) {
        case Event::Click:
            // The result has to be queued before the click, since an open takes the front of the
            // queue while the click runs.
            link.results.push_back(OpenResult{step.outcome, {}});
            apply(panel.click(step.portNumber));
            link.results.clear(); // a click that opened nothing leaves its outcome unused
            break;
        case Event::NumberChanged:
            panel.portNumberChanged();
            break;
        case Event::Unplug:
            // The link loses its port before the panel is told, so deviceLost runs with isOpen
            // already false.
            link.unplug();
            apply(panel.deviceLost());
            break;
        }
        EXPECT_EQ(panel.caption(), step.caption);
        // The lamp is compared only for the style whose clicks clear the label; in rows of the
        // other style the lamp column has no effect.
        if (scenario.style.clickClearsFailure) {
            EXPECT_EQ(panel.lamp(), step.lamp);
        }
        EXPECT_EQ(link.openOn, step.openOn);
        EXPECT_EQ(label, step.label);
    }
    // Comparing the whole list catches an extra, missing or misplaced attempt that the state after
    // a step would not show.
    EXPECT_EQ(link.opens, scenario.opens);
}

// GoogleTest needs test names that are unique and made of letters, digits or underscores, so a new
// scenario's name must keep to that.
INSTANTIATE_TEST_SUITE_P(PortPanel, PortPanelScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PortPanel, AccessDeniedNamesTheDevicesGroup) {
    ScriptedLink link;
    PortPanel panel(link, kClears);
    link.results.push_back(OpenResult{PortFailure::AccessDenied, "dialout"});
    const FailureLabelUpdate update = panel.click("1");
    EXPECT_EQ(update.text, "串口无访问权限");
    ASSERT_TRUE(update.tooltip);
    // The blanks around the group make sure it stands in the hint as a word of its own.
    EXPECT_NE(update.tooltip->find(" dialout "), std::string::npos) << *update.tooltip;
    EXPECT_EQ(panel.caption(), kOpenText);
    EXPECT_EQ(panel.lamp(), PortLamp::Off);

    // The next named failure and a success take the group hint away again.
    link.results.push_back(OpenResult{PortFailure::NotFound, {}});
    // The first click takes the queued NotFound, the second finds the queue empty and succeeds.
    // Both must return an empty tooltip and not an absent one, since an absent value would leave
    // the old hint in place.
    EXPECT_EQ(panel.click("1").tooltip, "");
    EXPECT_EQ(panel.click("1").tooltip, "");
}

// The text must match a listed rate exactly: 09600 and 9600.0 are turned down although they equal
// 9600 as numbers, and so is 115200, a rate the settings parser itself accepts.
TEST(PortPanel, BaudListTakesOnlyTheExactRates) {
    struct Case {
        const char* text;
        const char* setting; // after the change, from "4800,N,8,1"
    };
    const Case cases[] = {
        {"1200", "1200,N,8,1"},   {"2400", "2400,N,8,1"},     {"4800", "4800,N,8,1"},
        {"9600", "9600,N,8,1"},   {"19200", "19200,N,8,1"},   {"38400", "38400,N,8,1"},
        {"960", "4800,N,8,1"},    {" 9600", "4800,N,8,1"},    {"9600 ", "4800,N,8,1"},
        {"09600", "4800,N,8,1"},  {"", "4800,N,8,1"},         {"115200", "4800,N,8,1"},
        {"9600.0", "4800,N,8,1"}, {"１２００", "4800,N,8,1"},
    };
    for (const Case& c : cases) {
        ScriptedLink link;
        link.setting = *parseLineSettings("4800,N,8,1");
        PortPanel panel(link, kClears);
        // Opens the port first, with an empty queue and so with success, because the rate has to
        // change while the port is in use.
        ASSERT_EQ(panel.click("1").text, "");
        panel.baudTextChanged(c.text);
        EXPECT_EQ(formatLineSettings(link.setting), c.setting) << '"' << c.text << '"';
        EXPECT_EQ(link.openOn, 1) << "the port stays open";
    }
}

TEST(PortPanel, PortNumberTooltipNamesTheDevice) {
    ScriptedLink link;
    const PortPanel panel(link, kClears);
    EXPECT_EQ(panel.portNumberTooltip("3"), "串口 3：/dev/ttyUSB2");
    // The tooltip rounds like the click does, so 2.9 names port 3. A number beyond 16 bits gets a
    // text of its own and is not cut down to some other port.
    EXPECT_EQ(panel.portNumberTooltip("2.9"), "串口 3：/dev/ttyUSB2");
    EXPECT_EQ(panel.portNumberTooltip("4"), "串口 4：没有对应的设备");
    EXPECT_EQ(panel.portNumberTooltip("99999"), "串口号超出范围");
}

} // namespace
} // namespace compass
