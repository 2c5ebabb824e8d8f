// The real window against the simulated module of the older protocol on a
// pseudo-terminal: port button, frames into the window and the data-record
// file, command bytes out, keep and close.

#include "../drive_c_folder.h"
#include "compass20/window/console20_window.h"
#include "console_common/text_file.h"
#include "platform/serial/serial_port.h"
#include "simulator_process.h"
#include "window_helpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass {

using namespace compass::compass20;
namespace {

namespace fs = std::filesystem;
using testing::pumpEvents;

const LocalDateTime kStart{2012, 5, 3, 9, 5, 0};

// A loaded machine can hold the simulator and the window up for a while.
constexpr std::chrono::milliseconds kPatience{15000};

std::vector<std::string> lines(const fs::path& file) {
    return readLines(file).value_or(std::vector<std::string>{});
}

// Whether the record stops growing: no new line after 300 ms of events.
bool recordSettles(const fs::path& record) {
    std::size_t settled = 0;
    return pumpEvents(
        [&] {
            const std::size_t now = lines(record).size();
            if (now != settled) {
                settled = now;
                QElapsedTimer quiet;
                quiet.start();
                while (quiet.elapsed() < 300) {
                    QApplication::processEvents(QEventLoop::AllEvents, 10);
                }
                return false;
            }
            return true;
        },
        kPatience);
}

TEST(Compass20EndToEnd, LiveFramesLogLinesCommandsKeepAndClose) {
    testing::DriveCFolder root;
    testing::TestFolder ports;
    testing::SimulatorProcess sim(COMPASS_SIM_PATH, ports.path(),
                                  {"--protocol", "20", "--fps", "20"}, 7);
    ASSERT_TRUE(sim.ready());

    SerialPort port{PortResolver(ports.path())};
    Console20 console(port, root.folders(), [] { return kStart; });
    Console20Window form(console);
    form.start();
    form.show();
    const auto child = [&](const char* name) {
        QWidget* w = form.findChild<QWidget*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    };
    const auto text = [&](Control label) { return testing::labelText(form, label); };
    auto* portButton = form.control<QPushButton>(Control::PortButton);
    const fs::path record = root.record();

    form.control<QLineEdit>(Control::PortNumber)->setText("7");
    portButton->click();
    ASSERT_EQ(portButton->text().toStdString(), "关闭串口") << text(Control::PortLine);

    // Numbered lines grow.
    ASSERT_TRUE(pumpEvents([&] { return lines(record).size() >= 5; }, kPatience));
    const std::vector<std::string> first = lines(record);
    for (std::size_t i = 0; i < first.size(); ++i) {
        std::string counter = std::to_string(i + 1);
        counter.resize(6, ' ');
        EXPECT_EQ(first[i].substr(0, 8), counter + "  ") << i;
    }

    // 单次输出: one more frame, then the stream stops; the last line reads as
    // the window shows that frame.
    form.control<QPushButton>(Control::SingleOutput)->click();
    ASSERT_TRUE(pumpEvents([&] { return sim.reported("A2 | ok SingleOutput"); }, kPatience));
    ASSERT_TRUE(recordSettles(record));
    const std::vector<std::string> written = lines(record);
    const std::string heading = static_cast<QLineEdit*>(child("Text1"))->text().toStdString();
    const std::string headingLine = text(Control::HeadingLine);
    ASSERT_GE(headingLine.size(), heading.size());
    const std::string sector = headingLine.substr(0, headingLine.size() - heading.size());
    std::string counter = std::to_string(written.size());
    counter.resize(6, ' ');
    EXPECT_EQ(written.back(), counter + "  罗盘指向：  " + sector + "  " + heading + "俯仰： " +
                                  text(Control::TiltR) + "横滚： " + text(Control::TiltP) +
                                  "温度：  " + text(Control::Temperature));
    EXPECT_FALSE(text(Control::EchoLine).empty());

    // 连续输出: the stream comes back.
    form.control<QPushButton>(Control::ContinuousOutput)->click();
    ASSERT_TRUE(pumpEvents([&] { return sim.reported("A4 | ok ContinuousOutput"); }, kPatience));
    EXPECT_EQ(sim.reports().size(), 2u); // nothing else went out
    const std::size_t before = written.size();
    ASSERT_TRUE(pumpEvents([&] { return lines(record).size() >= before + 3; }, kPatience));

    form.control<QPushButton>(Control::KeepRecord)->click(); // 保存文件
    form.close();
    EXPECT_FALSE(fs::exists(record));
    const fs::path archive = root.path() / fs::u8path("罗盘数据记录 2012-5-3 09.05.txt");
    ASSERT_TRUE(fs::exists(archive));
    const std::vector<std::string> kept = lines(archive);
    EXPECT_GE(kept.size(), before + 3);
    EXPECT_FALSE(port.isOpen());
}

} // namespace
} // namespace compass
