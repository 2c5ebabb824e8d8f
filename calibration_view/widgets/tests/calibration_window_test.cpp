#include "calibration_view/calibration_view_texts.h"
#include "calibration_view/widgets/calibration_window.h"
#include "calibration_view/widgets/field_plot.h"
#include "calibration_view/widgets/sphere_map.h"
#include "calibration_view/widgets/window_placement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <span>
#include <vector>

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
    auto* xy = dynamic_cast<FieldPlot*>(window.findChild<QWidget*>("XY"));
    ASSERT_NE(xy, nullptr);
    const QImage plot = xy->grab().toImage();
    const CircleFit fit = *view.summary().fit;
    const auto pixel = [&](double x, double y) {
        return (xy->planeToPixels(x, y) * plot.devicePixelRatio()).toPoint();
    };
    const auto arcNear = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        const QPoint at =
            pixel(fit.centre.x + fit.radius * std::cos(a), fit.centre.y + fit.radius * std::sin(a));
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
    EXPECT_FALSE(arcNear(330)) << "a sector without points is a gap";
    const QRgb centre = plot.pixel(pixel(fit.centre.x, fit.centre.y));
    EXPECT_GT(qRed(centre), 0xA0);
    EXPECT_LT(qGreen(centre), 0x60);

    // Closed by its close box: the state says so; a start opens it again.
    window.close();
    EXPECT_FALSE(view.open());
    EXPECT_EQ(view.size(), 412u);
    view.startCalibration();
    window.follow();
    EXPECT_TRUE(window.isVisible());
    view.toggleOpen(); // F2
    window.follow();
    EXPECT_FALSE(window.isVisible());
}

struct TickCase {
    double low, high;
    double step;
    int decimals;
    std::vector<double> values;
};

TEST(AxisTicks, ARoundStepOfAtMostFiveIntervalsWithinTheRange) {
    const TickCase cases[] = {
        {-0.375, 0.625, 0.2, 1, {-0.2, 0, 0.2, 0.4, 0.6}},
        {0, 1, 0.2, 1, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        {-0.05, 0.05, 0.02, 2, {-0.04, -0.02, 0, 0.02, 0.04}},
        {0.375, 1.375, 0.2, 1, {0.4, 0.6, 0.8, 1.0, 1.2}},
        {1000, 3000, 500, 0, {1000, 1500, 2000, 2500, 3000}},
        {-7, 3, 2, 0, {-6, -4, -2, 0, 2}},
        {1, 1, 0, 0, {}},
        {2, 1, 0, 0, {}},
    };
    for (const TickCase& c : cases) {
        const AxisTicks t = axisTicks(c.low, c.high);
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.low << ".." << c.high;
        EXPECT_EQ(t.decimals, c.decimals) << c.low << ".." << c.high;
        ASSERT_EQ(t.values.size(), c.values.size()) << c.low << ".." << c.high;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_NEAR(t.values[i], c.values[i], 1e-12) << c.low << ".." << c.high;
        }
    }
}

TEST(TickText, ZeroHasNoSignAndTheDecimalsAreKept) {
    EXPECT_EQ(tickText(-1e-17, 2), "0");
    EXPECT_EQ(tickText(-0.0, 1), "0");
    EXPECT_EQ(tickText(-0.2, 1), "-0.2");
    EXPECT_EQ(tickText(0.4, 2), "0.40");
    EXPECT_EQ(tickText(1500, 0), "1500");
}

// The drawn rows (or columns) of a plot in the zero axes' colour: how many
// of the square's pixels of each are.
std::vector<int> axisPixels(const QImage& plot, bool rows) {
    const QRgb axis = qRgb(0x30, 0x30, 0x30);
    std::vector<int> count(static_cast<std::size_t>(rows ? plot.height() : plot.width()));
    for (int y = 0; y < plot.height(); ++y) {
        for (int x = 0; x < plot.width(); ++x) {
            if (plot.pixel(x, y) == axis) {
                ++count[static_cast<std::size_t>(rows ? y : x)];
            }
        }
    }
    return count;
}

int mostAt(const std::vector<int>& counts) {
    return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// A centre off zero, as a module with a hard-iron field has it, and Z far
// from zero: the zero axes are where zero is, not in the plots' middles,
// and where zero is out of the range there is none.
TEST(CalibrationWindow, DrawsTheZeroAxesWhereZeroIsAndNumbersAtEveryTick) {
    QWidget main;
    main.setGeometry(0, 0, 400, 300);
    main.show();
    CalibrationView view;
    CalibrationWindow window(view, main);
    view.startCalibration();
    for (int i = 0; i < 360; ++i) {
        const double a = i * std::numbers::pi / 180;
        view.take(ViewClock::now(), 0.15 + 0.3 * std::cos(a), -0.08 + 0.3 * std::sin(a),
                  0.9 + 0.02 * std::sin(2 * a));
    }
    window.follow();
    ASSERT_TRUE(window.isVisible());
    if (const QByteArray dir = qgetenv("COMPASS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        window.grab().toImage().save(QString::fromLocal8Bit(dir) +
                                     "/calibration-view-off-zero.png");
    }

    const auto plotOf = [&](const char* name) {
        return dynamic_cast<FieldPlot*>(window.findChild<QWidget*>(name));
    };
    FieldPlot* xy = plotOf("XY");
    FieldPlot* xz = plotOf("XZ");
    ASSERT_NE(xy, nullptr);
    ASSERT_NE(xz, nullptr);
    const QImage xyImage = xy->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double ratio = xyImage.devicePixelRatio();
    const QPointF zero = xy->planeToPixels(0, 0) * ratio;
    const QPointF middle = plotSquare(xy->size()).center() * ratio;
    const std::vector<int> rows = axisPixels(xyImage, true);
    const std::vector<int> columns = axisPixels(xyImage, false);
    const int side = static_cast<int>(plotSquare(xy->size()).width() * ratio);
    // The longest axis-coloured row and column: the zero axes, the points
    // over them aside.
    EXPECT_NEAR(mostAt(rows), zero.y(), 1.5);
    EXPECT_NEAR(mostAt(columns), zero.x(), 1.5);
    EXPECT_GT(rows[static_cast<std::size_t>(mostAt(rows))], side / 2);
    EXPECT_GT(columns[static_cast<std::size_t>(mostAt(columns))], side / 2);
    ASSERT_GT(std::abs(middle.y() - zero.y()), 10) << "the plot's middle is not at zero";
    EXPECT_LT(rows[static_cast<std::size_t>(std::lround(middle.y()))], side / 4);

    // The centre's red cross, below the X axis as Y -0.08 is below zero.
    double redY = 0;
    int red = 0;
    for (int y = 0; y < xyImage.height(); ++y) {
        for (int x = 0; x < xyImage.width(); ++x) {
            const QRgb c = xyImage.pixel(x, y);
            if (qRed(c) > 0xB0 && qGreen(c) < 0x50 && qBlue(c) < 0x50) {
                redY += y;
                ++red;
            }
        }
    }
    ASSERT_GT(red, 0);
    EXPECT_NEAR(redY / red, xy->planeToPixels(0.15, -0.08).y() * ratio, 2);
    EXPECT_GT(redY / red, zero.y() + 5);

    // Z runs from 0.375 to 1.375: the X-Z plot has a vertical zero axis and
    // no horizontal one.
    const QImage xzImage = xz->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::vector<int> xzRows = axisPixels(xzImage, true);
    EXPECT_LT(*std::max_element(xzRows.begin(), xzRows.end()), side / 4);
    const std::vector<int> xzColumns = axisPixels(xzImage, false);
    EXPECT_GT(*std::max_element(xzColumns.begin(), xzColumns.end()), side / 2);

    // Every tick has its number beside it: dark pixels under each X tick
    // and left of each Y tick.
    const QRectF square = plotSquare(xy->size());
    const auto inkIn = [&](const QImage& image, const QRectF& area) {
        const QRect box = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect();
        for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y) {
            for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right());
                 ++x) {
                if (qGray(image.pixel(x, y)) < 0x80) {
                    return true;
                }
            }
        }
        return false;
    };
    const PlotRange range = plotRange(view, PlotRange{});
    const QPointF mid = range.mids[0];
    for (const double v : axisTicks(mid.x() - range.halfSpan, mid.x() + range.halfSpan).values) {
        const double x = xy->planeToPixels(v, 0).x();
        EXPECT_TRUE(inkIn(xyImage, QRectF(x - 8, square.bottom() + 4, 16, 12))) << "X " << v;
    }
    for (const double v : axisTicks(mid.y() - range.halfSpan, mid.y() + range.halfSpan).values) {
        const double y = xy->planeToPixels(0, v).y();
        EXPECT_TRUE(inkIn(xyImage, QRectF(square.left() - 20, y - 5, 14, 10))) << "Y " << v;
    }
}

// A soft-iron calibration that has turned the module over the +Z half only:
// the sphere's picture beside the plots, that half covered, the other empty,
// and the texts of the ellipsoid.
TEST(CalibrationWindow, AllRoundShowsWhichHalfOfTheSphereIsStillEmpty) {
    QWidget main;
    main.setGeometry(0, 0, 400, 300);
    main.show();
    CalibrationView view;
    CalibrationWindow window(view, main);
    view.startCalibration(CalibrationShape::Sphere);
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i) {
        // A spiral from +Z down to 10 degrees below the equator.
        const double polar = (std::numbers::pi * 0.55) * i / kCount;
        const double turn = i * 2 * std::numbers::pi / 60;
        view.take(ViewClock::now(), 0.1 + 0.5 * std::sin(polar) * std::cos(turn),
                  -0.05 + 0.45 * std::sin(polar) * std::sin(turn), 0.2 + 0.5 * std::cos(polar));
    }
    window.follow();
    ASSERT_TRUE(window.isVisible());
    auto* map = window.findChild<SphereMap*>("SphereMap");
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->isVisible());
    EXPECT_FALSE(window.frameGeometry().intersects(main.frameGeometry()));
    if (const QByteArray dir = qgetenv("COMPASS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        window.grab().toImage().save(QString::fromLocal8Bit(dir) + "/sphere-half.png");
    }
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("中心: X 0.1000  Y -0.0500  Z 0.2000")))
        << texts.join(" | ").toStdString();
    const int covered = view.summary().sphere.coveredCount();
    EXPECT_GE(covered, 50);
    EXPECT_LE(covered, 70);
    EXPECT_TRUE(texts.contains(QStringLiteral("球面覆盖: %1/100 区域").arg(covered)));

    const QImage image = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double ratio = image.devicePixelRatio();
    const auto green = [](QRgb c) { return qGreen(c) > 0x80 && qRed(c) < 0x60; };
    const auto grey = [](QRgb c) {
        return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 0xC0 && qRed(c) < 0xF0;
    };
    // Around the spot (a region's white edge may run through it).
    const auto shows = [&](double z, double longitude, auto colour) {
        const QPoint at = (map->directionToPixels(z, longitude) * ratio).toPoint();
        for (int dx = -2; dx <= 2; ++dx) {
            for (int dy = -2; dy <= 2; ++dy) {
                if (colour(image.pixel(at + QPoint(dx, dy)))) {
                    return true;
                }
            }
        }
        return false;
    };
    for (const double longitude : {0.3, 2.0, 4.0}) {
        EXPECT_TRUE(shows(0.6, longitude, green)) << longitude; // the upper half
        EXPECT_FALSE(shows(0.6, longitude, grey)) << longitude;
        EXPECT_TRUE(shows(-0.6, longitude, grey)) << longitude; // the lower half
        EXPECT_FALSE(shows(-0.6, longitude, green)) << longitude;
    }
    EXPECT_TRUE(shows(0.99, 0, green));
    EXPECT_TRUE(shows(-0.99, 0, grey));

    // A hard-iron start: the three plots alone again.
    view.startCalibration(CalibrationShape::Circle);
    turnMostOfTheWay(view);
    window.follow();
    // Drawn at the end of the draw interval.
    QElapsedTimer waited;
    waited.start();
    while (map->isVisible() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(map->isVisible());
}

} // namespace
} // namespace compass
