// The calibration view all round, against compass-sim's soft iron and its
// tumble over the sphere.
#include "calibration_view/widgets/sphere_map.h"
#include "compass25/window/console25_window.h"
#include "platform/serial/serial_port.h"
#include "simulator_fixture.h"
#include "test_folder.h"
#include "window_helpers.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace compass::testing {

using namespace compass::compass25;
namespace {

using namespace std::chrono_literals;

class SoftIronView : public WithSimulator {
protected:
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<Console25> console;
    std::unique_ptr<Console25Window> form;
};

QWidget* calibrationWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "CalibrationView") {
            return w;
        }
    }
    return nullptr;
}

TEST_F(SoftIronView, FitsTheSimulatorsIronAndShowsTheSphere) {
    // A turn a second, the field from +Z to -Z in 5 s and back.
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--fps", "20", "--turn", "360", "--tumble", "10",
                                            "--hard-iron", "0.12,-0.07,0.05", "--soft-iron",
                                            "1.08,0.05,-0.03,0.05,0.94,0.02,-0.03,0.02,1"}));
    port = std::make_unique<SerialPort>(PortResolver(portsFolder()));
    console = std::make_unique<Console25>(*port, driveC(),
                                          [] { return LocalDateTime{2026, 12, 31, 17, 43, 14}; });
    form = std::make_unique<Console25Window>(*console);
    Console25Window& w = *form;
    w.start();
    w.show();
    buttonByText(w, "打开串口")->click();
    ASSERT_EQ(w.control<QPushButton>(Control::PortButton)->text().toStdString(), "关闭串口");

    buttonByText(w, "开始软磁标定")->click();
    const CalibrationView& view = console->calibrationView();
    // A pass from pole to pole and some way back; the fit firms as they come.
    ASSERT_TRUE(pumpEvents([&] { return view.size() >= 140; }, 20000ms))
        << view.size() << " points";
    QWidget* window = calibrationWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(pumpEvents(
        [&] {
            const auto* map = window->findChild<SphereMap*>("SphereMap");
            return map && map->isVisible();
        },
        2000ms));
    const CalibrationSummary& s = view.summary();
    ASSERT_TRUE(s.ellipsoid.has_value());
    EXPECT_NEAR(s.ellipsoid->centre.x, 0.12, 1e-3);
    EXPECT_NEAR(s.ellipsoid->centre.y, -0.07, 1e-3);
    EXPECT_NEAR(s.ellipsoid->centre.z, 0.05, 1e-3);
    const double scale = std::cbrt(1.08 * (0.94 * 1 - 0.02 * 0.02) - 0.05 * (0.05 - 0.02 * -0.03) +
                                   -0.03 * (0.05 * 0.02 - 0.94 * -0.03));
    EXPECT_NEAR(s.ellipsoid->softIron[0][0], 1.08 / scale, 3e-3);
    EXPECT_NEAR(s.ellipsoid->softIron[0][1], 0.05 / scale, 3e-3);
    EXPECT_NEAR(s.ellipsoid->softIron[1][1], 0.94 / scale, 3e-3);

    // The window says what was fitted, as the view's texts have it.
    ASSERT_TRUE(pumpEvents(
        [&] {
            QStringList texts;
            for (const QLabel* label : window->findChildren<QLabel*>()) {
                texts << label->text();
            }
            return texts.contains(QString::fromStdString(view.summary().texts.centre)) &&
                   texts.contains(QString::fromStdString(view.summary().texts.coverage));
        },
        2000ms));
    EXPECT_TRUE(view.summary().texts.coverage.starts_with("球面覆盖: "));
    EXPECT_TRUE(view.summary().texts.centre.ends_with("  Z 0.0500")) << view.summary().texts.centre;
    EXPECT_FALSE(window->frameGeometry().intersects(w.frameGeometry()));
    if (const QByteArray dir = qgetenv("COMPASS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        window->grab().toImage().save(QString::fromLocal8Bit(dir) + "/soft-iron-view.png");
    }

    // The end and the module's result each leave a line in the report, with
    // the view's picture beside it.
    buttonByText(w, "结束软磁标定")->click();
    const std::filesystem::path report = driveC() / "标定报告.csv";
    ASSERT_TRUE(pumpEvents(
        [&] {
            const auto text = readBytes(report);
            return text.find(",软磁,") != text.rfind(",软磁,"); // two lines
        },
        10000ms))
        << readBytes(report);
    const std::string text = readBytes(report);
    EXPECT_TRUE(text.starts_with("time,program,port,device,address,kind,points,covered,regions,"));
    // The centre fitted, near the simulator's iron as the view's is: which
    // frames a busy machine lets through moves it in the fourth decimal.
    const std::size_t first = text.find('\n') + 1;
    std::istringstream cells(text.substr(first, text.find('\n', first) - first));
    std::vector<std::string> row;
    for (std::string cell; std::getline(cells, cell, ',');) {
        row.push_back(cell);
    }
    ASSERT_GT(row.size(), 11u) << text;
    const auto number = [](const std::string& cell) {
        double value = 99;
        std::from_chars(cell.data(), cell.data() + cell.size(), value);
        return value;
    };
    EXPECT_NEAR(number(row[9]), 0.12, 1e-3) << text;
    EXPECT_NEAR(number(row[10]), -0.07, 1e-3) << text;
    EXPECT_NEAR(number(row[11]), 0.05, 1e-3) << text;
    EXPECT_NE(text.find(",100,"), std::string::npos) << "the sphere's 100 regions: " << text;
    const std::filesystem::path picture =
        driveC() / "标定报告" / "2026-12-31_17-43-14_地址1_软磁.png";
    ASSERT_TRUE(std::filesystem::exists(picture));
    QImage shot;
    ASSERT_TRUE(shot.load(QString::fromStdString(picture.string())));
    EXPECT_EQ(shot.size(), window->grab().size());
    EXPECT_EQ(console->health().notice(), "已写入标定报告");

    // The sphere's picture gives way to the circle at a hard-iron start.
    buttonByText(w, "开始硬磁标定")->click();
    EXPECT_TRUE(pumpEvents([&] { return !window->findChild<SphereMap*>("SphereMap")->isVisible(); },
                           3000ms));
}

} // namespace
} // namespace compass::testing
