// The figures under the calibration view's plots at their longest: each
// whole at the window's font, where it is drawn.

#include "calibration_view/widgets/calibration_window.h"
#include "text_fit.h"

#include <QLabel>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace compass::testing {
namespace {

TEST(CalibrationTextFit, TheFiguresShowWholeAtTheirLongest) {
    QWidget main;
    main.setGeometry(0, 0, 400, 300);
    main.show();
    CalibrationView view;
    CalibrationWindow window(view, main);
    // More points than the view keeps, on a wide circle far from zero, every
    // other one far out and in: the widest count, centre, radius and error.
    view.startCalibration();
    for (int i = 0; i < 6000; ++i) {
        const double a = i * 2 * std::numbers::pi / 997;
        const double r = 32767.1234 * (i % 2 == 0 ? 1.45 : 0.55);
        view.take(ViewClock::now(), -32768.5678 + r * std::cos(a), -32768.5678 + r * std::sin(a),
                  -32768.5678);
    }
    window.follow();
    ASSERT_TRUE(window.isVisible());
    int figures = 0;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            ++figures;
            EXPECT_EQ(cutText(*label), "");
        }
    }
    EXPECT_GT(figures, 0);
}

// All round: the centre with its Z, the sphere's coverage, and the fit of a
// wide ellipsoid far from zero.
TEST(CalibrationTextFit, TheFiguresAllRoundShowWholeAtTheirLongest) {
    QWidget main;
    main.setGeometry(0, 0, 400, 300);
    main.show();
    CalibrationView view;
    CalibrationWindow window(view, main);
    view.startCalibration(CalibrationShape::Sphere);
    for (int i = 0; i < 6000; ++i) {
        const double polar = std::numbers::pi * (i + 0.5) / 6000;
        const double turn = i * 2 * std::numbers::pi / 97;
        const double r = 32767.1234 * (i % 2 == 0 ? 1.45 : 0.55);
        view.take(ViewClock::now(), -32768.5678 + r * std::sin(polar) * std::cos(turn),
                  -32768.5678 + r * std::sin(polar) * std::sin(turn),
                  -32768.5678 + r * std::cos(polar));
    }
    window.follow();
    ASSERT_TRUE(window.isVisible());
    ASSERT_TRUE(view.summary().ellipsoid.has_value());
    int figures = 0;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            ++figures;
            EXPECT_EQ(cutText(*label), "") << label->text().toStdString();
        }
    }
    EXPECT_GT(figures, 0);
}

} // namespace
} // namespace compass::testing
