// compass20's trend view fed by compass-sim in the older protocol: the
// figures against the frames the simulator says it sent, and a pause that
// takes nothing until the view goes on.
#include "../drive_c_folder.h"
#include "compass20/window/console20_window.h"
#include "platform/serial/serial_port.h"
#include "protocol20/legacy_description.h"
#include "simulator_process.h"
#include "trend_sent.h"
#include "window_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace compass {

using namespace compass::compass20;
namespace {

using testing::pumpEvents;
// The upper limit for each wait below, not a delay that is always spent: 60 frames at 40 a second
// need about 1.5 s, so the rest is room for a busy machine.
constexpr std::chrono::milliseconds kPatience{20000};

TEST(Compass20TrendView, FiguresOfWhatWasSentAndAPause) {
    testing::DriveCFolder root;
    testing::TestFolder ports;
    // The simulator is told to log what it sends here. The figures are later checked against this
    // log, not against the console's own decoding.
    const std::filesystem::path log = root.path() / "sent.txt";
    testing::SimulatorProcess sim(
        COMPASS_SIM_PATH, ports.path(),
        {"--protocol", "20", "--fps", "40", "--turn", "20", "--sent", log.string()}, 3);
    ASSERT_TRUE(sim.ready());
    SerialPort port{PortResolver(ports.path())};
    Console20 console(port, root.folders(), [] { return LocalDateTime{2012, 5, 3, 9, 5, 0}; });
    Console20Window form(console);
    form.start();
    form.show();
    form.control<QLineEdit>(Control::PortNumber)->setText("3");
    auto* portButton = form.control<QPushButton>(Control::PortButton);
    portButton->click();
    ASSERT_EQ(portButton->text().toStdString(), "关闭串口");

    auto* button = form.findChild<QPushButton*>("ViewButton曲线视图");
    ASSERT_NE(button, nullptr);
    button->click();
    TrendWindow& trend = form.trendWindow();
    ASSERT_TRUE(trend.isVisible());
    EXPECT_FALSE(trend.frameGeometry().intersects(form.frameGeometry()));
    const TrendView& view = form.trendView();
    // Looks the label up on each call, so the text is the current one. A missing label gives an
    // empty string, which fails the expectations on its text instead of dereferencing null.
    const auto figures = [&trend](int channel) {
        auto* label = trend.findChild<QLabel*>(QStringLiteral("TrendFigures%1").arg(channel));
        return label ? label->text() : QString();
    };
    // The tilts by compass20's names.
    EXPECT_TRUE(figures(1).startsWith("R 轴角度: ")) << figures(1).toStdString();
    EXPECT_TRUE(figures(2).startsWith("P 轴角度: ")) << figures(2).toStdString();

    ASSERT_TRUE(pumpEvents([&] { return view.taken() >= 60; }, kPatience)) << sim.output();
    auto* pause = trend.findChild<QPushButton*>("TrendPause");
    ASSERT_NE(pause, nullptr);
    pause->click();
    EXPECT_EQ(pause->text().toStdString(), "继续");
    // Counted after the click, so frames taken while the events ran before it are already
    // included.
    const std::uint64_t taken = view.taken();
    // Drawn once more, as it stood at the pause.
    ASSERT_TRUE(pumpEvents([&] { return !view.drawWait(TrendClock::now()); }, kPatience));
    // Read once no draw is waiting; a draw still due could change the line later and look like a
    // frame taken during the pause.
    const QString headingLine = figures(0);
    const std::uint64_t accepted = console.counts().accepted;
    // Twenty more accepted frames show that the line is still running, so an unchanged count below
    // comes from the pause and not from silence.
    ASSERT_TRUE(pumpEvents([&] { return console.counts().accepted >= accepted + 20; }, kPatience))
        << sim.output();
    EXPECT_EQ(view.taken(), taken) << "a paused view takes nothing";
    EXPECT_EQ(figures(0), headingLine);

    const std::vector<CommonReading> held =
        testing::heldReadings(view, testing::sentFrames(log, legacyProtocol()));
    // Checked first, so that the figures are compared over the same number of samples; the count
    // in the heading line must match it too.
    ASSERT_EQ(held.size(), view.samples().size());
    testing::expectFiguresOf(view, held);
    EXPECT_TRUE(headingLine.startsWith("航向: 平均 ")) << headingLine.toStdString();
    EXPECT_TRUE(headingLine.endsWith(QStringLiteral("  (%1 帧)").arg(held.size())))
        << headingLine.toStdString();

    pause->click();
    EXPECT_EQ(pause->text().toStdString(), "暂停");
    ASSERT_TRUE(pumpEvents([&] { return view.taken() > taken; }, kPatience)) << sim.output();
    ASSERT_TRUE(pumpEvents([&] { return figures(0) != headingLine; }, kPatience));
    // The button that opened the view also hides it.
    button->click();
    EXPECT_FALSE(trend.isVisible());
}

} // namespace
} // namespace compass
