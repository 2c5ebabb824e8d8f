// A module at another rate than the console's: the commonest real fault,
// rehearsed with compass-sim, which sends what a UART at the console's rate
// would make of the module's bytes.
#include "compass25/window/console25_window.h"
#include "platform/serial/serial_port.h"
#include "simulator_fixture.h"
#include "window_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace compass::testing {

using namespace compass::compass25;
namespace {

using namespace std::chrono_literals;

// Runs a real window, console and serial port against the simulator process, so the tests wait on
// the event loop with time limits instead of feeding bytes directly.
class BaudMismatch : public WithSimulator {
protected:
    // Builds the chain from port to window, opens the port with the button and leaves the window
    // at its starting rate. The button's changed text is the proof that the port opened; if it did
    // not, the port line is printed as the reason.
    Console25Window& openAt9600() {
        port = std::make_unique<SerialPort>(PortResolver(portsFolder()));
        console = std::make_unique<Console25>(*port, driveC(),
                                              [] { return LocalDateTime{2012, 5, 3, 14, 7, 9}; });
        form = std::make_unique<Console25Window>(*console);
        form->start();
        form->show();
        buttonByText(*form, "打开串口")->click();
        EXPECT_EQ(form->control<QPushButton>(Control::PortButton)->text().toStdString(), "关闭串口")
            << labelText(*form, Control::PortLine);
        return *form;
    }

    // The order matters: members are destroyed in reverse, so the window goes before the console
    // it was built on, and the console before its port.
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<Console25> console;
    std::unique_ptr<Console25Window> form;
};

TEST_F(BaudMismatch, FramesAtAnotherRateShowOnlyAsErrorsUntilTheRateIsRight) {
    // A fatal failure inside a helper only returns from that helper; this macro also ends the
    // test, so nothing runs without a simulator.
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--baud", "38400", "--fps", "20"}));
    Console25Window& w = openAt9600();

    // Garbled bytes may arrive with a wrong length or as 25 bytes with a wrong checksum, so both
    // counts are added. For the same reason either error text is accepted below.
    const auto errors = [&] {
        return console->counts().wrongLength + console->counts().checksumError;
    };
    ASSERT_TRUE(pumpEvents([&] { return errors() >= 10; }, 10000ms)) << simOutput();
    EXPECT_EQ(console->counts().accepted, 0u);
    const std::string shown = labelText(w, Control::AddressLine);
    EXPECT_TRUE(shown == "数据接收错误" || shown == "数据校验错误") << shown;
    EXPECT_EQ(labelText(w, Control::EchoLine), "") << "no frame was good";
    EXPECT_EQ(labelText(w, Control::TiltX), "");
    // The simulator notices the difference too and names both rates on its error output.
    EXPECT_NE(sim->errors().find("set to 9600 baud; this module sends at 38400"), std::string::npos)
        << sim->errors();

    // The technician picks the module's rate: frames come through.
    w.control<QComboBox>(Control::BaudList)->setEditText("38400");
    ASSERT_TRUE(pumpEvents([&] { return console->counts().accepted >= 5; }, 10000ms))
        << simOutput();
    EXPECT_TRUE(pumpEvents(
        [&] { return labelText(w, Control::AddressLine).starts_with("当前地址: 1"); }, 5000ms))
        << labelText(w, Control::AddressLine);
}

// "检测波特率" on the real port: the simulator at 19200, the window at 9600.
TEST_F(BaudMismatch, TheBaudSearchFindsTheSimulatorsRate) {
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--baud", "19200", "--fps", "20"}));
    Console25Window& w = openAt9600();
    // Found by object name. The button is waited for because it shows only after a while, once the
    // window has been open at the wrong rate.
    auto* search = w.findChild<QPushButton*>("HealthBaudSearch");
    ASSERT_TRUE(pumpEvents([&] { return search->isVisible(); }, 20000ms)) << simOutput();
    search->click();
    // The click only starts the search. It goes on in the event loop, so events must be pumped
    // until it ends.
    EXPECT_TRUE(console->detectingBaud());
    ASSERT_TRUE(pumpEvents([&] { return !console->detectingBaud(); }, 30000ms)) << simOutput();
    const std::string found = "波特率为 19200: 收到 3 个完整帧";
    EXPECT_TRUE(pumpEvents(
        [&] { return w.findChild<QLabel*>("HealthNotice")->text().toStdString() == found; },
        5000ms));
    // The rate found must reach the list and the port's settings, and the port must still be open,
    // so that frames come through without another step.
    EXPECT_EQ(w.control<QComboBox>(Control::BaudList)->currentText().toStdString(), "19200");
    EXPECT_EQ(port->settings().baud, 19200);
    EXPECT_EQ(w.control<QPushButton>(Control::PortButton)->text().toStdString(), "关闭串口");
    EXPECT_TRUE(
        pumpEvents([&] { return labelText(w, Control::AddressLine) == "当前地址: 1"; }, 10000ms))
        << labelText(w, Control::AddressLine);
}

// --no-mismatch: the pseudo-terminal's own behaviour, every rate reads alike.
TEST_F(BaudMismatch, WithoutTheMismatchTheRateDoesNotMatter) {
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--baud", "38400", "--fps", "20", "--no-mismatch"}));
    Console25Window& w = openAt9600();
    // The port stays at 9600 and the module at 38400, yet five frames are accepted: a
    // pseudo-terminal passes bytes on unchanged whatever rate is set. This shows that the errors
    // in the first test come from the simulator's garbling and not from the rate setting alone.
    ASSERT_TRUE(pumpEvents([&] { return console->counts().accepted >= 5; }, 10000ms))
        << simOutput();
    EXPECT_FALSE(labelText(w, Control::EchoLine).empty());
}

} // namespace
} // namespace compass::testing
