/*
 * Tests the window placement, the dot drawing and the calibration window. The first two call free
 * functions and compare points or pixels, the dots against what QPainter draws. The last feeds a
 * computed partial circle into a view, lets the window follow it, then reads the labels and probes
 * colours in a grab of the X-Y plot. The view holds the state and the window catches up in
 * follow(), so the test calls that after changing the view and before looking at the window.
 */
#include "calibration_view/calibration_view_texts.h"
#include "calibration_widgets/calibration_window.h"
#include "calibration_widgets/field_plot.h"
#include "calibration_widgets/window_placement.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <span>

namespace compass {
namespace {

struct PlacementCase {
    const char* name;
    QRect main;
    QSize frame;
    QRect screen;
    QPoint expected;
};

TEST(PlaceBeside, GoesWhereItFitsWholeAndNeverOverTheMainWindow) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize view(880, 420);
    // The third case starts at 900, but 900 + 420 passes 1080, so the top is raised to 1080 - 420
    // = 660. In the fourth, 1508 + 880 is too wide on the right and 500 - 888 is negative on the
    // left, which leaves below.
    const PlacementCase cases[] = {
        {"right", QRect(0, 0, 600, 500), view, screen, QPoint(608, 0)},
        {"left", QRect(1100, 100, 600, 500), view, screen, QPoint(1100 - 8 - 880, 100)},
        {"kept on the screen's height", QRect(0, 900, 600, 100), view, screen, QPoint(608, 660)},
        {"below", QRect(500, 0, 1000, 500), view, screen, QPoint(500, 508)},
        {"nowhere: right, off the screen", QRect(100, 100, 1700, 900), view, screen,
         QPoint(1808, 100)},
    };
    for (const PlacementCase& c : cases) {
        const QPoint at = placeBeside(c.main, c.frame, c.screen);
        EXPECT_EQ(at, c.expected) << c.name;
        // Holds for the fallback too: a place off the screen is accepted, one covering the main
        // window is not.
        EXPECT_FALSE(QRect(at, c.frame).intersects(c.main)) << c.name;
    }
}

// Every pixel a dot covers, the painter's 2-pixel square pen covers too; the
// painter adds at most a column or a row. Dots over the image's edge are cut.
TEST(DrawDots, CoverWhatTheSquarePenCoversAtAnyRatio) {
    // The fixed seed makes a failure repeatable; the range passes the 40-pixel image by 3 on both
    // sides so that cut dots occur.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> at(-3, 43);
    const QRgb blue = qRgb(0x20, 0x50, 0xC0);
    for (const double ratio : {1.0, 1.5, 2.0}) {
        for (int trial = 0; trial < 400; ++trial) {
            QImage dots(QSize(40, 40) * ratio, QImage::Format_RGB32);
            dots.setDevicePixelRatio(ratio);
            dots.fill(Qt::white);
            // Copied once the ratio and fill are set, so both drawings start from the same white
            // image.
            QImage painted = dots.copy();
            // On whole, half and sixty-fourth pixels too, where rounding differs.
            QPointF p(at(random), at(random));
            if (trial % 3 == 1) {
                p = QPointF(std::round(p.x() * 2) / 2, std::round(p.y() * 2) / 2);
            } else if (trial % 3 == 2) {
                p = QPointF(std::round(p.x() * 64) / 64, std::round(p.y() * 64) / 64);
            }
            drawDots(dots, std::span(&p, 1), blue);
            {
                // The scope ends the painter before the pixels are read. Antialiasing is off by
                // default, so a pixel is either blue or still white and can be compared exactly.
                QPainter painter(&painted);
                painter.setPen(QPen(QColor(blue), 2, Qt::SolidLine, Qt::SquareCap));
                painter.drawPoints(&p, 1);
            }
            int ours = 0, painterOnly = 0;
            for (int y = 0; y < dots.height(); ++y) {
                for (int x = 0; x < dots.width(); ++x) {
                    const bool dot = dots.pixel(x, y) == blue;
                    const bool pen = painted.pixel(x, y) == blue;
                    ASSERT_FALSE(dot && !pen) << "ratio " << ratio << " at " << p.x() << ","
                                              << p.y() << " pixel " << x << "," << y;
                    ours += dot;
                    painterOnly += pen && !dot;
                }
            }
            // At ratio 1.5 the side is 3 device pixels, so a whole dot has 9; at 1 and 2 it has 4
            // and 16.
            const int side = static_cast<int>(std::lround(2 * ratio));
            // A whole dot is a square of the pen's width.
            if (p.x() > 1.5 && p.y() > 1.5 && p.x() < 38.5 && p.y() < 38.5) {
                EXPECT_EQ(ours, side * side)
                    << "ratio " << ratio << " at " << p.x() << "," << p.y();
            }
            EXPECT_LE(painterOnly, side + 1)
                << "ratio " << ratio << " at " << p.x() << "," << p.y();
        }
    }
}

// 412 readings over 300 degrees of a circle around (0.1, -0.05) of radius
// 0.3, every other one 0.8 % out and in: the last 60 degrees are
// still to be turned.
void turnMostOfTheWay(CalibrationView& view) {
    for (int i = 0; i < 412; ++i) {
        // Steps of 300 / 412, about 0.73 degrees, end near 299.3, so 30 of 36 ten-degree sectors
        // are hit, as the coverage text below expects. The radii alternate between 0.3024 and
        // 0.2976, which gives the 0.8 % error.
        const double a = i * (300.0 / 412) * std::numbers::pi / 180;
        const double r = 0.3 * (1 + (i % 2 == 0 ? 0.008 : -0.008));
        view.take(ViewClock::now(), 0.1 + r * std::cos(a), -0.05 + r * std::sin(a),
                  0.4 + 0.02 * std::sin(2 * a));
    }
}

bool greenish(QRgb c) {
    return qGreen(c) > 0x70 && qRed(c) < 0x60 && qBlue(c) < 0x80;
}

TEST(CalibrationWindow, ShowsThePointsTheCircleItsGapsAndTheTextsBesideTheMainWindow) {
    QWidget main;
    main.setGeometry(0, 0, 400, 300);
    main.show();
    CalibrationView view;
    CalibrationWindow window(view, main);
    window.follow();
    EXPECT_FALSE(window.isVisible());

    view.startCalibration();
    turnMostOfTheWay(view);
    window.follow();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("标定视图"));
    EXPECT_FALSE(window.frameGeometry().intersects(main.frameGeometry()));

    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const char* expected : {"点数: 412", "覆盖: 30/36 扇区", "中心: X 0.1000  Y -0.0500",
                                 "半径: 0.3000", "拟合误差: 0.8 %"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected)))
            << expected << " among " << texts.join(" | ").toStdString();
    }

    const QImage shot = window.grab().toImage();
    if (const QByteArray dir = qgetenv("COMPASS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        shot.save(QString::fromLocal8Bit(dir) + "/calibration-view.png");
    }
    // On the X-Y plot: an arc where the points are, a gap where none are
    // yet, and the centre's mark.
    QWidget* xy = window.findChild<QWidget*>("XY");
    ASSERT_NE(xy, nullptr);
    const QImage plot = xy->grab().toImage();
    const CircleFit fit = *view.summary().fit;
    const PlotRange range = plotRange(view, PlotRange{});
    // Rebuilds the mapping from field to logical pixels: a square of the shorter side less 36
    // spans twice halfSpan. It has to match the plot's own layout, or the probes below miss.
    const double side = std::min(plot.width(), plot.height()) / plot.devicePixelRatio() - 36.0;
    const double scale = side / (2 * range.halfSpan);
    const auto pixel = [&](double x, double y) {
        const double px =
            plot.width() / plot.devicePixelRatio() / 2 + (x - range.mids[0].x()) * scale;
        // Image rows grow downwards, so y is subtracted.
        const double py =
            plot.height() / plot.devicePixelRatio() / 2 - (y - range.mids[0].y()) * scale;
        // QImage::pixel counts device pixels, hence the ratio.
        return QPoint(static_cast<int>(std::lround(px * plot.devicePixelRatio())),
                      static_cast<int>(std::lround(py * plot.devicePixelRatio())));
    };
    const auto arcNear = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        const QPoint at =
            pixel(fit.centre.x + fit.radius * std::cos(a), fit.centre.y + fit.radius * std::sin(a));
        // A block of 5 by 5 pixels absorbs the rounding of the computed position.
        for (int dx = -2; dx <= 2; ++dx) {
            for (int dy = -2; dy <= 2; ++dy) {
                if (greenish(plot.pixel(at + QPoint(dx, dy)))) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(arcNear(45));
    EXPECT_TRUE(arcNear(200));
    // 330 is the middle of the unturned stretch from 300 to 360.
    EXPECT_FALSE(arcNear(330)) << "a sector without points is a gap";
    const QRgb centre = plot.pixel(pixel(fit.centre.x, fit.centre.y));
    EXPECT_GT(qRed(centre), 0xA0);
    EXPECT_LT(qGreen(centre), 0x60);

    // Closed by its close box: the state says so; a start opens it again.
    window.close();
    EXPECT_FALSE(view.open());
    // Closing keeps the readings.
    EXPECT_EQ(view.size(), 412u);
    view.startCalibration();
    window.follow();
    EXPECT_TRUE(window.isVisible());
    view.toggleOpen(); // F2
    window.follow();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace compass
