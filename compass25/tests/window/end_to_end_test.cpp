// The real window against compass-sim over a pseudo-terminal.
#include "compass25/window/console25_window.h"
#include "console_common/text_file.h"
#include "platform/serial/serial_port.h"
#include "platform/utf8_path.h"
#include "simulator_fixture.h"
#include "window_helpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace compass::testing {

using namespace compass::compass25;
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class EndToEnd : public WithSimulator {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startSimulator({"--fps", "20"})); }

    std::unique_ptr<SerialPort> port;
    std::unique_ptr<Console25> console;
    std::unique_ptr<Console25Window> form;
};

TEST_F(EndToEnd, LiveDataHardIronRecordingAndExit) {
    port = std::make_unique<SerialPort>(PortResolver(portsFolder()));
    console = std::make_unique<Console25>(*port, driveC(),
                                          [] { return LocalDateTime{2012, 5, 3, 14, 7, 9}; });
    form = std::make_unique<Console25Window>(*console);
    Console25Window& w = *form;
    w.start();
    w.show();

    // Open the port through its button.
    buttonByText(w, "打开串口")->click();
    ASSERT_EQ(w.control<QPushButton>(Control::PortButton)->text().toStdString(), "关闭串口")
        << labelText(w, Control::PortLine);

    // The readouts follow the turning module.
    std::set<std::string> headings;
    ASSERT_TRUE(pumpEvents(
        [&] {
            headings.insert(labelText(w, Control::HeadingLine));
            return headings.size() >= 4;
        },
        5000ms))
        << "headings seen: " << headings.size();
    // A frame cut apart on a busy machine shows "数据接收错误" until the next
    // good one puts the address back.
    EXPECT_TRUE(pumpEvents(
        [&] { return labelText(w, Control::AddressLine).starts_with("当前地址: 1"); }, 3000ms))
        << labelText(w, Control::AddressLine);
    EXPECT_FALSE(labelText(w, Control::TiltX).empty());
    EXPECT_FALSE(labelText(w, Control::FieldX).empty());
    EXPECT_FALSE(labelText(w, Control::EchoLine).empty());

    // The hard-iron calibration from start to result.
    buttonByText(w, "开始硬磁标定")->click();
    EXPECT_EQ(labelText(w, Control::CalibrationLine), "硬磁数据采集.....");
    ASSERT_TRUE(pumpEvents(
        [&] { return simOutput().find("ok HardIronCalStart") != std::string::npos; }, 3000ms))
        << simOutput();
    buttonByText(w, "结束硬磁标定")->click();
    ASSERT_TRUE(pumpEvents(
        [&] { return labelText(w, Control::CalibrationLine) == "硬磁标定完成!"; }, 3000ms))
        << labelText(w, Control::CalibrationLine);
    EXPECT_NE(simOutput().find("AA AA 04 01 D1 D4 | ok HardIronCalEnd"), std::string::npos)
        << simOutput();

    // Recording on: the lines arrive in the frame record.
    buttonByText(w, "停止保存数据")->click();
    const fs::path record = driveC() / platform::pathFromUtf8("QM7160记录数据.txt");
    ASSERT_TRUE(pumpEvents(
        [&] {
            const auto lines = readLines(record);
            return lines && lines->size() >= 5;
        },
        5000ms));
    const auto lines = readLines(record);
    ASSERT_TRUE(lines);
    for (const std::string& line : *lines) {
        EXPECT_TRUE(line.starts_with("指向")) << line;
        EXPECT_NE(line.find("  X轴角度:"), std::string::npos) << line;
        EXPECT_TRUE(line.ends_with("  时间:12-05-03 14:07:09")) << line;
    }
    // Every frame accepted since the switch went into the record. (A loaded
    // machine can hold the simulator up inside a frame, which the settle rule
    // then takes as two short reads; those are no fault of the window.)
    EXPECT_EQ(console->counts().recordLines, lines->size());

    // Keep the data-record file and leave through "结  束".
    buttonByText(w, "开始保存数据")->click();
    bool finished = false;
    QObject::connect(&w, &Console25Window::exitFinished, [&](const ExitReport& report) {
        finished = true;
        EXPECT_TRUE(report.factoryRecord.ok());
        EXPECT_TRUE(report.archive.ok()) << report.archive.error();
    });
    buttonByText(w, "结  束")->click();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(fs::exists(driveC() / platform::pathFromUtf8("罗盘数据记录 2012-5-3 14.07.txt")));
    EXPECT_FALSE(fs::exists(driveC() / platform::pathFromUtf8("罗盘数据记录.txt")));
    EXPECT_EQ(fs::file_size(driveC() / platform::pathFromUtf8("出厂记录.txt")), 2u);
}

} // namespace
} // namespace compass::testing
