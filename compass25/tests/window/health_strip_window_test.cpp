// The health strip and the age of the readouts in the real window, against
// compass-sim: frames at a good rate, at a wrong rate, a line on which nothing
// comes, and a module unplugged and plugged in again.
#include "compass25/window/console25_window.h"
#include "link/forwarding_link.h"
#include "platform/serial/serial_port.h"
#include "private_terminals.h"
#include "pseudo_terminal.h"
#include "simulator_fixture.h"
#include "window_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <csignal>
#include <gtest/gtest.h>

namespace compass::testing {

using namespace compass::compass25;
namespace {

using namespace std::chrono_literals;

// A loaded machine can hold the simulator and the window up for a while.
constexpr std::chrono::milliseconds kPatience{20000};

// Label1 to Label8, which grey with the needle when the data goes stale.
constexpr Control kReadouts[] = {Control::HeadingLine, Control::TiltY,   Control::TiltX,
                                 Control::Temperature, Control::FieldX,  Control::FieldY,
                                 Control::FieldZ,      Control::EchoLine};

// The real port, counting its opens (those of a lost device's return too).
class CountedPort : public ForwardingLink {
public:
    explicit CountedPort(SerialLink& port) : ForwardingLink(port) {}
    OpenResult open(std::int16_t portNumber) override {
        ++opens;
        return ForwardingLink::open(portNumber);
    }
    OpenResult reopen(std::int16_t portNumber, const KeptDevice& kept) override {
        const OpenResult result = ForwardingLink::reopen(portNumber, kept);
        opens += result.ok() ? 1 : 0;
        return result;
    }
    int opens = 0;
};

class HealthStripWindow : public WithSimulator {
protected:
    // The window on its real port, shown, with the port number typed.
    void showWindow(const char* portNumber) {
        port = std::make_unique<SerialPort>(PortResolver(portsFolder()));
        counted = std::make_unique<CountedPort>(*port);
        console = std::make_unique<Console25>(*counted, driveC(),
                                              [] { return LocalDateTime{2012, 5, 3, 14, 7, 9}; });
        form = std::make_unique<Console25Window>(*console);
        form->start();
        form->show();
        form->control<QLineEdit>(Control::PortNumber)->setText(portNumber);
    }
    Console25Window& openAt9600() {
        showWindow("1");
        buttonByText(*form, "打开串口")->click();
        EXPECT_EQ(caption(), "关闭串口") << labelText(*form, Control::PortLine);
        return *form;
    }
    std::string strip(const char* piece) {
        auto* label = form->findChild<QLabel*>(piece);
        return label && label->isVisible() ? label->text().toStdString() : "";
    }
    std::string caption() {
        return form->control<QPushButton>(Control::PortButton)->text().toStdString();
    }
    // The readouts and the needle as they are drawn: live, or greyed.
    bool readoutsLive() {
        bool live = form->findChild<QWidget*>("Picture1")->isEnabled();
        for (const Control readout : kReadouts) {
            live = live && form->control(readout)->isEnabled();
        }
        return live;
    }
    bool readoutsGreyed() {
        bool greyed = !form->findChild<QWidget*>("Picture1")->isEnabled();
        for (const Control readout : kReadouts) {
            greyed = greyed && !form->control(readout)->isEnabled();
        }
        return greyed;
    }
    bool red(const char* piece) {
        return form->findChild<QLabel*>(piece)->palette().color(QPalette::WindowText) ==
               QColor(255, 0, 0);
    }

    std::unique_ptr<SerialPort> port;
    std::unique_ptr<CountedPort> counted;
    std::unique_ptr<Console25> console;
    std::unique_ptr<Console25Window> form;
};

TEST_F(HealthStripWindow, FramesAtAGoodRateShowTheRateAndTheCounts) {
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--fps", "20"}));
    openAt9600();
    ASSERT_TRUE(pumpEvents(
        [&] { return console->counts().accepted >= 30 && strip("HealthRate") != ""; }, kPatience))
        << simOutput();
    EXPECT_TRUE(strip("HealthRate").starts_with("帧率: ")) << strip("HealthRate");
    EXPECT_TRUE(strip("HealthRate").ends_with(" 帧/秒")) << strip("HealthRate");
    EXPECT_NE(strip("HealthRate"), "帧率: 0.0 帧/秒");
    EXPECT_TRUE(strip("HealthCounts").starts_with("正确: ")) << strip("HealthCounts");
    EXPECT_EQ(strip("HealthWarning"), "");
    EXPECT_EQ(strip("HealthRecord"), "") << "no record kept yet";
    EXPECT_TRUE(readoutsLive());

    // Recording shows its file and how many lines it holds.
    buttonByText(*form, "停止保存数据")->click();
    ASSERT_TRUE(pumpEvents([&] { return console->counts().recordLines >= 3; }, kPatience));
    EXPECT_TRUE(pumpEvents(
        [&] { return strip("HealthRecord").starts_with("记录: QM7160记录数据.txt  "); }, kPatience))
        << strip("HealthRecord");

    // A screen reader reads the strip.
    const QWidget* bar = form->findChild<QWidget*>("HealthStrip");
    EXPECT_EQ(bar->accessibleName(), "状态栏");
    EXPECT_TRUE(bar->accessibleDescription().contains("帧率: "));
}

TEST_F(HealthStripWindow, AtAWrongRateTheStripNamesTheRate) {
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--baud", "38400", "--fps", "20"}));
    openAt9600();
    const std::string warning = "收到数据但没有完整帧: 请检查波特率 (当前 9600) 和模块类型";
    ASSERT_TRUE(pumpEvents([&] { return strip("HealthWarning") == warning; }, kPatience))
        << strip("HealthWarning") << simOutput();
    EXPECT_TRUE(red("HealthWarning"));
    EXPECT_EQ(strip("HealthRate"), "");
    EXPECT_TRUE(strip("HealthCounts").starts_with("正确: 0  错误: ")) << strip("HealthCounts");
    EXPECT_TRUE(readoutsGreyed());

    // The module's rate: the next good frame clears the warning.
    form->control<QComboBox>(Control::BaudList)->setEditText("38400");
    ASSERT_TRUE(pumpEvents([&] { return strip("HealthRate") != ""; }, kPatience)) << simOutput();
    EXPECT_EQ(strip("HealthWarning"), "");
    EXPECT_TRUE(readoutsLive());
}

TEST_F(HealthStripWindow, NothingOnTheLineSaysSoInRed) {
    PseudoTerminal line; // nobody writes to it
    std::filesystem::create_symlink(line.slave(), portsFolder() / "com1");
    openAt9600();
    const std::string silent = "2 秒未收到数据: 请检查串口号、接线和模块电源";
    ASSERT_TRUE(pumpEvents([&] { return strip("HealthWarning") == silent; }, kPatience))
        << strip("HealthWarning");
    EXPECT_TRUE(red("HealthWarning"));
    EXPECT_EQ(strip("HealthCounts"), "正确: 0  错误: 0");
    EXPECT_TRUE(readoutsGreyed());
    // Closing the port ends what the strip says of the line.
    buttonByText(*form, "关闭串口")->click();
    EXPECT_EQ(strip("HealthWarning"), "");
    EXPECT_EQ(strip("HealthCounts"), "");
}

TEST_F(HealthStripWindow, UnpluggedAndPluggedInAgainThePortReopensOnce) {
    // The ended simulator's terminal must be free for the next one alone.
    if (!testing::inPrivateTerminals()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--fps", "20"}));
    openAt9600();
    ASSERT_TRUE(pumpEvents([&] { return console->counts().accepted >= 10; }, kPatience))
        << simOutput();
    ASSERT_TRUE(pumpEvents([&] { return labelText(*form, Control::TiltX) != ""; }, kPatience));
    EXPECT_TRUE(readoutsLive());

    sim->end(SIGTERM);
    ASSERT_TRUE(
        pumpEvents([&] { return labelText(*form, Control::PortLine) == "串口不存在"; }, kPatience));
    EXPECT_EQ(caption(), "打开串口");
    EXPECT_TRUE(pumpEvents([&] { return readoutsGreyed(); }, kPatience));
    const std::string kept = labelText(*form, Control::TiltX);
    EXPECT_NE(kept, "") << "the values stay, greyed";
    EXPECT_TRUE(console->waitingForPort());

    const std::uint64_t before = console->counts().accepted;
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--fps", "20"}));
    ASSERT_TRUE(pumpEvents([&] { return caption() == "关闭串口"; }, kPatience))
        << labelText(*form, Control::PortLine);
    EXPECT_EQ(strip("HealthNotice"), "串口已重新连接");
    EXPECT_EQ(labelText(*form, Control::PortLine), "") << "as a click clears it";
    ASSERT_TRUE(pumpEvents([&] { return console->counts().accepted >= before + 10; }, kPatience))
        << simOutput();
    EXPECT_TRUE(pumpEvents([&] { return readoutsLive(); }, kPatience));
    // Once: the port stays open on the device that came back.
    pumpEventsFor(1500ms);
    EXPECT_EQ(counted->opens, 2);
    EXPECT_FALSE(console->waitingForPort());
}

TEST_F(HealthStripWindow, AClickWhileWaitingStopsTheWait) {
    // The same terminal comes back, so only the ended wait keeps the port shut.
    if (!testing::inPrivateTerminals()) {
        return;
    }
    // A number whose fallback devices (/dev/ttyS199 and the like) no machine
    // has: without the link the click finds nothing.
    const auto simulatorOn200 = [&] {
        sim = std::make_unique<SimulatorProcess>(COMPASS_SIM_PATH, portsFolder(),
                                                 std::vector<std::string>{"--fps", "20"}, 200);
        ASSERT_TRUE(sim->ready());
    };
    ASSERT_NO_FATAL_FAILURE(simulatorOn200());
    showWindow("200");
    buttonByText(*form, "打开串口")->click();
    ASSERT_TRUE(pumpEvents([&] { return console->counts().accepted >= 3; }, kPatience));
    sim->end(SIGTERM);
    ASSERT_TRUE(
        pumpEvents([&] { return labelText(*form, Control::PortLine) == "串口不存在"; }, kPatience));
    buttonByText(*form, "打开串口")->click(); // no device: fails, and the wait is over
    EXPECT_FALSE(console->waitingForPort());
    EXPECT_EQ(caption(), "打开串口")
        << labelText(*form, Control::PortLine) << " " << counted->opens;
    ASSERT_NO_FATAL_FAILURE(simulatorOn200());
    pumpEventsFor(2500ms);
    EXPECT_EQ(caption(), "打开串口");
    EXPECT_EQ(counted->opens, 2) << "the first open and the click's";
}

} // namespace
} // namespace compass::testing
