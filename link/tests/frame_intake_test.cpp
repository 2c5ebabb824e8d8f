#include "link/frame_intake.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace compass {
namespace {

using Kind = IntakeResult::Kind;

ByteBuffer counting(int length) {
    ByteBuffer bytes(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    return bytes;
}

TEST(FrameIntake, StartsWithLampStateFalse) {
    for (const auto& settings : {IntakeSettings::compass25(), IntakeSettings::compass20()}) {
        const FrameIntake intake(settings);
        EXPECT_FALSE(intake.lampState());
    }
}

TEST(FrameIntake, AcceptsExactlyOneFrameLengthAndHandsItOnWhole) {
    struct Case {
        IntakeSettings settings;
        int length;
        Kind kind;
    };
    const auto c25 = IntakeSettings::compass25();
    const auto c20 = IntakeSettings::compass20();
    const Case cases[] = {
        {c25, 25, Kind::Accepted},    {c25, 24, Kind::WrongLength}, {c25, 26, Kind::WrongLength},
        {c25, 50, Kind::WrongLength}, {c25, 1, Kind::WrongLength},  {c25, 4096, Kind::WrongLength},
        {c20, 20, Kind::Accepted},    {c20, 19, Kind::WrongLength}, {c20, 25, Kind::WrongLength},
        {c20, 40, Kind::WrongLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.settings.frameLength) + " / " + std::to_string(c.length));
        FrameIntake intake(c.settings);
        const auto result = intake.take(counting(c.length));
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.frame, c.kind == Kind::Accepted ? counting(c.length) : ByteBuffer{});
    }
}

struct LampCase {
    int length;
    LampAction lamp;
    bool lampStateAfter;
};

TEST(FrameIntake, Compass25TogglesOnlyForAFrameOfTheRightLength) {
    const LampCase reads[] = {{25, LampAction::Toggle, false}, {7, LampAction::None, false},
                              {25, LampAction::Toggle, false}, {50, LampAction::None, false},
                              {1, LampAction::None, false},    {25, LampAction::Toggle, false}};
    FrameIntake intake(IntakeSettings::compass25());
    for (const auto& read : reads) {
        SCOPED_TRACE(read.length);
        EXPECT_EQ(intake.take(counting(read.length)).lamp, read.lamp);
        EXPECT_EQ(intake.lampState(), read.lampStateAfter);
    }
}

TEST(FrameIntake, Compass25TogglesAlsoForABadChecksum) {
    // 25 bytes of 0x01: the XOR of the first 24 is 0, not the last byte.
    FrameIntake intake(IntakeSettings::compass25());
    const auto result = intake.take(ByteBuffer(25, 0x01));
    EXPECT_EQ(result.kind, Kind::Accepted);
    EXPECT_EQ(result.lamp, LampAction::Toggle);
}

TEST(FrameIntake, Compass20ColoursTheLampFromLampStateOnEveryRead) {
    // lampState starts false, so the first read asks for red, the lamp's own colour.
    const LampCase reads[] = {{20, LampAction::SetRed, true}, {7, LampAction::SetTitleBar, false},
                              {20, LampAction::SetRed, true}, {40, LampAction::SetTitleBar, false},
                              {20, LampAction::SetRed, true}, {20, LampAction::SetTitleBar, false}};
    FrameIntake intake(IntakeSettings::compass20());
    for (const auto& read : reads) {
        SCOPED_TRACE(read.length);
        EXPECT_EQ(intake.take(counting(read.length)).lamp, read.lamp);
        EXPECT_EQ(intake.lampState(), read.lampStateAfter);
    }
}

TEST(FrameIntake, WrongLengthReport) {
    {
        FrameIntake intake(IntakeSettings::compass25());
        const auto result = intake.take(counting(24));
        EXPECT_EQ(result.kind, Kind::WrongLength);
        EXPECT_EQ(result.errorText, "数据接收错误");
        EXPECT_TRUE(result.echo.empty());
        EXPECT_TRUE(result.frame.empty());
        EXPECT_TRUE(intake.take(counting(25)).errorText.empty());
    }
    {
        FrameIntake intake(IntakeSettings::compass20());
        const auto result = intake.take(counting(21));
        EXPECT_EQ(result.kind, Kind::WrongLength);
        EXPECT_TRUE(result.errorText.empty());
        EXPECT_TRUE(result.echo.empty());
        EXPECT_TRUE(result.frame.empty());
    }
}

TEST(FrameIntake, EchoIsWrittenByTheIntakeOnlyInCompass20) {
    const ByteBuffer frame20{0xAA, 0x05, 0x00, 0x10, 0x0F, 0xFF, 0x7E, 0x01, 0x80, 0x9A,
                             0x00, 0x00, 0x23, 0x2D, 0x8C, 0xA0, 0xC3, 0x19, 0x0A, 0xB0};
    FrameIntake legacy(IntakeSettings::compass20());
    const auto result = legacy.take(frame20);
    ASSERT_EQ(result.kind, Kind::Accepted);
    EXPECT_EQ(result.echo, "AA 5 0 10 F FF 7E 1 80 9A 0 0 23 2D 8C A0 C3 19 A B0 ");
    EXPECT_EQ(result.frame, frame20);

    FrameIntake intake(IntakeSettings::compass25());
    const auto accepted = intake.take(counting(25));
    ASSERT_EQ(accepted.kind, Kind::Accepted);
    EXPECT_TRUE(accepted.echo.empty()); // the view echoes after the checksum
}

} // namespace
} // namespace compass
