#include "protocol25/description.h"
#include "trend_view/widgets/trend_window.h"
#include "window_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <cmath>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace compass {
namespace {

using namespace std::chrono_literals;

// A minute and a half of a module at 20 frames a second, turning slowly
// across north, its tilts and field wavering a little.
void feedTurning(TrendView& view) {
    const TrendClock::time_point start = TrendClock::now() - 90s;
    for (int n = 0; n < 1800; ++n) {
        const double t = n / 20.0;
        ModuleSample s;
        s.headingHundredths = static_cast<std::uint16_t>(std::fmod(35500 + t * 20 + 36000, 36000));
        s.tiltX = static_cast<std::int16_t>(40 + std::lround(3 * std::sin(t / 3)));
        s.tiltY = static_cast<std::int16_t>(-25 + std::lround(2 * std::cos(t / 4)));
        s.fieldX = static_cast<std::int16_t>(2600 + std::lround(60 * std::sin(t / 10)));
        s.fieldY = static_cast<std::int16_t>(-950 + std::lround(40 * std::cos(t / 10)));
        s.fieldZ = static_cast<std::int16_t>(5243 + (n % 7) - 3);
        s.temperature = static_cast<std::int8_t>(t < 50 ? 25 : 26);
        const ByteBuffer bytes = addressedProtocol().encode(s);
        const auto decoded = std::get<DecodedFrame>(acceptRead(addressedProtocol(), bytes));
        view.accepted(AcceptedReading(start + n * 50ms, decoded.common, decoded.common, bytes));
    }
}

TEST(TrendWindow, PlotsTheChannelsShownBesideTheMainWindowWithTheirFigures) {
    QWidget main;
    main.setGeometry(0, 0, 400, 300);
    main.show();
    TrendView view(addressedProtocol(), "X 轴角度", "Y 轴角度");
    TrendWindow window(view, main, std::nullopt);
    feedTurning(view);
    window.follow();
    EXPECT_FALSE(window.isVisible()) << "closed until asked";

    window.toggle();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("曲线视图"));
    EXPECT_FALSE(window.frameGeometry().intersects(main.frameGeometry()));
    auto* plot = window.findChild<QCustomPlot*>("TrendPlot");
    ASSERT_NE(plot, nullptr);
    plot->replot();
    EXPECT_EQ(window.findChild<QComboBox*>("TrendSpan")->currentText(), QStringLiteral("60 秒"));

    // The figures under the plots are the view's, one line per channel.
    const std::vector<std::string> lines = view.statisticsLines();
    ASSERT_EQ(lines.size(), kTrendChannels);
    for (std::size_t c = 0; c < kTrendChannels; ++c) {
        auto* label = window.findChild<QLabel*>(QStringLiteral("TrendFigures%1").arg(c));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), lines[c]);
    }
    EXPECT_TRUE(lines[0].ends_with("(1201 帧)")) << lines[0];
    // Four plots, their time axis named on the lowest, each value axis with its unit.
    EXPECT_EQ(plot->axisRectCount(), 4);
    EXPECT_EQ(plot->axisRect(3)->axis(QCPAxis::atBottom)->label(),
              QStringLiteral("时间 (秒, 最新一帧为 0)"));
    EXPECT_EQ(plot->axisRect(2)->axis(QCPAxis::atLeft)->label(), QStringLiteral("磁场 (模块单位)"));
    const QCPRange time = plot->axisRect(0)->axis(QCPAxis::atBottom)->range();
    EXPECT_NEAR(time.upper - time.lower, 60, 1e-6);

    const QImage shot = window.grab().toImage();
    if (const QByteArray dir = qgetenv("COMPASS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        shot.save(QString::fromLocal8Bit(dir) + "/trend-view.png");
    }
    // The field's trace is drawn: its colours are on the picture.
    const QImage picture = plot->toPixmap().toImage();
    int blue = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            blue += qBlue(c) > 180 && qRed(c) < 80 && qGreen(c) < 80;
        }
    }
    EXPECT_GT(blue, 50) << "Z 轴磁场's line";

    // Hiding the temperature gives its plot's room to the others and takes
    // its line away.
    window.findChild<QCheckBox*>("TrendShow6")->setChecked(false);
    EXPECT_FALSE(view.shown(TrendChannel::Temperature));
    EXPECT_EQ(plot->plotLayout()->elementCount(), 3);
    EXPECT_FALSE(window.findChild<QLabel*>("TrendFigures6")->isVisible());
    EXPECT_EQ(plot->axisRect(2)->axis(QCPAxis::atBottom)->label(),
              QStringLiteral("时间 (秒, 最新一帧为 0)"));

    // Ten seconds: the span and its figures follow the choice.
    window.findChild<QComboBox*>("TrendSpan")->setCurrentIndex(0);
    EXPECT_EQ(view.span(), TrendSpan::Seconds10);
    ASSERT_TRUE(testing::pumpEvents(
        [&] { return window.findChild<QLabel*>("TrendFigures0")->text().endsWith("(201 帧)"); }));

    window.close();
    EXPECT_FALSE(view.open());
}

} // namespace
} // namespace compass
