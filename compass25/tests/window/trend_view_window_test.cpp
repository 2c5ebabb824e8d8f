// The trend view in the real window, fed by compass-sim: its figures against
// the frames the simulator says it sent, a pause that takes nothing, a zoom
// of the paused plots that the figures follow, and its two files.
#include "compass25/window/console25_window.h"
#include "platform/serial/serial_port.h"
#include "protocol25/description.h"
#include "simulator_fixture.h"
#include "trend_sent.h"
#include "trend_view/channel_statistics.h"
#include "window_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>
#include <fstream>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace compass::testing {

using namespace compass::compass25;
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kPatience{20000};

QWidget* topLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name) {
            return w;
        }
    }
    return nullptr;
}

class TrendViewWindow : public WithSimulator {
protected:
    void openWindow() {
        port = std::make_unique<SerialPort>(PortResolver(portsFolder()));
        console = std::make_unique<Console25>(*port, driveC(),
                                              [] { return LocalDateTime{2012, 5, 3, 14, 7, 9}; });
        form = std::make_unique<Console25Window>(*console);
        form->start();
        form->show();
        form->control<QLineEdit>(Control::PortNumber)->setText("1");
        buttonByText(*form, "打开串口")->click();
    }
    QString figures(int channel) {
        auto* label = trend->findChild<QLabel*>(QStringLiteral("TrendFigures%1").arg(channel));
        return label ? label->text() : QString();
    }

    std::unique_ptr<SerialPort> port;
    std::unique_ptr<Console25> console;
    std::unique_ptr<Console25Window> form;
    QWidget* trend = nullptr;
};

TEST_F(TrendViewWindow, FiguresOfWhatWasSentPauseZoomAndFiles) {
    const std::filesystem::path log = driveC() / "sent.txt";
    ASSERT_NO_FATAL_FAILURE(
        startSimulator({"--fps", "40", "--turn", "20", "--sent", log.string()}));
    openWindow();
    auto* button = form->findChild<QPushButton*>("ViewButton曲线视图");
    ASSERT_NE(button, nullptr);
    button->click();
    trend = topLevel("TrendView");
    ASSERT_NE(trend, nullptr);
    ASSERT_TRUE(trend->isVisible());
    EXPECT_EQ(trend->windowTitle(), "曲线视图");
    EXPECT_FALSE(trend->frameGeometry().intersects(form->frameGeometry()));

    const TrendView& view = form->trendView();
    ASSERT_TRUE(pumpEvents([&] { return view.taken() >= 60; }, kPatience)) << simOutput();
    auto* pause = trend->findChild<QPushButton*>("TrendPause");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->text(), "暂停");
    pause->click();
    EXPECT_EQ(pause->text(), "继续");
    const std::uint64_t taken = view.taken();
    // Drawn once more, as it stood at the pause.
    ASSERT_TRUE(pumpEvents([&] { return !view.drawWait(TrendClock::now()); }, kPatience));
    const QString headingLine = figures(0);
    const std::uint64_t accepted = console->counts().accepted;
    ASSERT_TRUE(pumpEvents([&] { return console->counts().accepted >= accepted + 20; }, kPatience));
    EXPECT_EQ(view.taken(), taken) << "a paused view takes nothing";
    EXPECT_EQ(figures(0), headingLine);

    // The view's frames are among what the simulator sent, in its order,
    // and its figures are theirs.
    const auto& held = view.samples();
    ASSERT_FALSE(held.empty());
    const std::vector<CommonReading> matched =
        heldReadings(view, sentFrames(log, addressedProtocol()));
    ASSERT_EQ(matched.size(), held.size());
    expectFiguresOf(view, matched);
    EXPECT_TRUE(headingLine.startsWith("航向: 平均 ")) << headingLine.toStdString();
    EXPECT_TRUE(headingLine.endsWith(QStringLiteral("  (%1 帧)").arg(held.size())))
        << headingLine.toStdString();

    // The wheel zooms the paused plots in on the time axis; the figures
    // count the frames of the narrower span.
    auto* plot = trend->findChild<QCustomPlot*>("TrendPlot");
    ASSERT_NE(plot, nullptr);
    const TrendRange before = view.shownRange();
    const QPointF middle = plot->axisRect(0)->rect().center();
    QWheelEvent wheel(middle, plot->mapToGlobal(middle), QPoint(), QPoint(0, 960), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    const TrendRange zoomed = view.shownRange();
    EXPECT_LT(zoomed.to - zoomed.from, (before.to - before.from) / 2);
    ASSERT_TRUE(pumpEvents([&] { return figures(0) != headingLine; }, kPatience));
    EXPECT_FALSE(figures(0).endsWith(QStringLiteral("  (%1 帧)").arg(held.size())))
        << figures(0).toStdString();

    // Both files: the picture, and the span's frames in compass-log's columns.
    const std::filesystem::path picture = driveC() / "曲线.png";
    const std::filesystem::path data = driveC() / "曲线.csv";
    form->trendWindow().setSaveFileChooser(
        [&](std::string_view title, std::string_view) -> std::optional<std::filesystem::path> {
            return title == "保存图片" ? picture : data;
        });
    trend->findChild<QPushButton*>("TrendSavePicture")->click();
    trend->findChild<QPushButton*>("TrendExportData")->click();
    std::ifstream png(picture, std::ios::binary);
    std::string magic(4, '\0');
    png.read(magic.data(), 4);
    EXPECT_EQ(magic, "\x89PNG");
    std::ifstream csv(data);
    std::string header;
    std::getline(csv, header);
    EXPECT_TRUE(header.starts_with("time,seq,status,address,heading,")) << header;
    std::size_t rows = 0;
    for (std::string row; std::getline(csv, row);) {
        ++rows;
    }
    EXPECT_EQ(rows, view.statistics(view.shownRange())[0].count);
    EXPECT_TRUE(trend->findChild<QLabel*>("TrendSaved")->text().startsWith("已保存: "));

    // Going on, it takes frames again; F3 closes it.
    pause->click();
    EXPECT_EQ(pause->text(), "暂停");
    ASSERT_TRUE(pumpEvents([&] { return view.taken() > taken; }, kPatience));
    button->click();
    EXPECT_FALSE(trend->isVisible());
}

} // namespace
} // namespace compass::testing
