#include "console25_fixture.h"
#include "platform/utf8_path.h"
#include "sim/module.h"
#include "telemetry_frames.h"

#include <cmath>
#include <gtest/gtest.h>

namespace compass::testing {
namespace {

using compass25::Control;

using CalibrationViewFeed = Console25Test;

// The simulator's module on its turning table, a quarter turn a second at 20
// frames a second: 4.5 degrees a frame.
sim::Module25 turningModule(const sim::HardIronOffset& offset) {
    sim::Module25 module(1, 20, 27, 90);
    module.setHardIron(offset);
    return module;
}

TEST_F(CalibrationViewFeed, TheFittedCentreIsTheModulesHardIronOffset) {
    sim::Module25 module = turningModule({0.1, -0.05, 0.02});
    for (int i = 0; i < 20; ++i) {
        frame(module.nextFrame()); // before the calibration: not taken
    }
    const CalibrationView& view = console->calibrationView();
    EXPECT_EQ(view.size(), 0u);
    EXPECT_FALSE(view.open());

    press(Control::HardIronStart); // "开始硬磁标定"
    EXPECT_TRUE(view.open());
    for (int i = 0; i < 160; ++i) { // two turns
        frame(module.nextFrame());
    }
    ASSERT_EQ(view.size(), 160u);
    const CalibrationSummary& s = view.summary();
    ASSERT_TRUE(s.fit.has_value());
    // Within the frames' resolution of 5/65536.
    EXPECT_NEAR(s.fit->centre.x, 0.1, 2e-4);
    EXPECT_NEAR(s.fit->centre.y, -0.05, 2e-4);
    EXPECT_NEAR(s.fit->radius, 0.25, 2e-4);
    EXPECT_EQ(s.texts.centre, "中心: X 0.1000  Y -0.0500");
    EXPECT_EQ(s.texts.radius, "半径: 0.2500");
    EXPECT_EQ(s.texts.coverage, "覆盖: 36/36 扇区");
    EXPECT_NEAR(view.point(0).z, 0.42, 2e-4);

    press(Control::HardIronEnd); // "结束硬磁标定": the points stay, no more are taken
    for (int i = 0; i < 10; ++i) {
        frame(module.nextFrame());
    }
    EXPECT_EQ(view.size(), 160u);
    EXPECT_EQ(console->calibrationLine(), "计算参数.....");
}

// Bytes at a wrong rate that pass the checksum are no field points.
TEST_F(CalibrationViewFeed, ImplausibleFramesAreNoPoints) {
    press(Control::HardIronStart);
    frame(Frame().heading(36000).fields(100, 200, 300).bytes());
    frame(Frame().tilts(0, -3143).fields(100, 200, 300).bytes());
    EXPECT_EQ(console->calibrationView().size(), 0u);
    EXPECT_EQ(console->counts().implausible, 2u);
    frame(Frame().heading(35999).tilts(3142, -3142).fields(100, 200, 300).bytes());
    EXPECT_EQ(console->calibrationView().size(), 1u);
}

TEST_F(CalibrationViewFeed, SoftIronStartsOneTooAndACommandThatDidNotGoOutNone) {
    sim::Module25 module = turningModule({});
    press(Control::SoftIronStart); // "开始软磁标定"
    frame(module.nextFrame());
    EXPECT_EQ(console->calibrationView().size(), 1u);
    console->calibrationView().setOpen(false);

    link.forceOpen(false);
    press(Control::HardIronStart);
    EXPECT_FALSE(console->calibrationView().open());
    EXPECT_EQ(console->calibrationView().size(), 1u);
}

// The simulator's module with soft and hard iron, tumbled over the sphere
// every 40 s while it turns a full turn in 2 s, at 20 frames a second: a
// spiral 18 degrees apart.
TEST_F(CalibrationViewFeed, SoftIronFitsTheModulesOwnIron) {
    sim::Module25 module(1, 20, 27, 180);
    const sim::HardIronOffset offset{0.12, -0.07, 0.05};
    const sim::SoftIronMatrix iron{{{{1.08, 0.05, -0.03}, {0.05, 0.94, 0.02}, {-0.03, 0.02, 1.0}}}};
    module.setIron(offset, iron, 40);
    press(Control::SoftIronStart); // "开始软磁标定"
    const CalibrationView& view = console->calibrationView();
    for (int i = 0; i < 800; ++i) { // a whole tumble
        frame(module.nextFrame());
    }
    ASSERT_EQ(view.size(), 800u);
    const CalibrationSummary& s = view.summary();
    EXPECT_TRUE(s.allRound);
    ASSERT_TRUE(s.ellipsoid.has_value());
    // Within the frames' resolution of 5/65536.
    EXPECT_NEAR(s.ellipsoid->centre.x, offset.x, 5e-4);
    EXPECT_NEAR(s.ellipsoid->centre.y, offset.y, 5e-4);
    EXPECT_NEAR(s.ellipsoid->centre.z, offset.z, 5e-4);
    const auto& m = iron.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    const double scale = std::cbrt(det);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(s.ellipsoid->softIron[r][c], m[r][c] / scale, 2e-3) << r << "," << c;
        }
    }
    EXPECT_NEAR(s.ellipsoid->radius, sim::Turntable::fieldStrength() * scale, 5e-4);
    EXPECT_LT(s.ellipsoid->relativeError, 1e-3);
    EXPECT_GE(s.sphere.coveredCount(), 90) << s.texts.coverage;
    EXPECT_EQ(s.texts.centre, "中心: X 0.1200  Y -0.0700  Z 0.0500");
}

} // namespace
} // namespace compass::testing
