/*
 * Feeds reads of chosen lengths to an intake and checks the three things a read gives back: the
 * frame, the lamp action and the error text. Two settings run through the tests, one with 25-byte
 * frames and one with 20, and they differ in how the lamp and a wrong length are handled. Where
 * lamp behaviour over time matters, a single intake takes a whole sequence of reads, because its
 * lamp state carries over from one read to the next.
 */
#include "link/frame_intake.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace compass {
namespace {

// An intake that toggles the lamp for frames and reports a wrong length, and
// one that colours the lamp from lampState on every read and says nothing.
constexpr IntakeSettings kToggling{
    .frameLength = 25, .lampOnEveryRead = false, .reportWrongLength = true, .echoInIntake = false};
constexpr IntakeSettings kEveryRead{
    .frameLength = 20, .lampOnEveryRead = true, .reportWrongLength = false, .echoInIntake = true};

// Byte i is i * 7 modulo 256, so byte 37 is 259 - 256 = 3. Neighbouring bytes differ, which lets a
// comparison catch a shifted or reordered frame. The length must not be negative.
ByteBuffer counting(int length) {
    ByteBuffer bytes(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    return bytes;
}

TEST(FrameIntake, StartsWithLampStateFalse) {
    for (const auto& settings : {kToggling, kEveryRead}) {
        const FrameIntake intake(settings);
        EXPECT_FALSE(intake.lampState());
    }
}

TEST(FrameIntake, AcceptsExactlyOneFrameLengthAndHandsItOnWhole) {
    struct Case {
        IntakeSettings settings;
        int length;
        bool accepted;
    };
    // Two frames run together, 50 or 40 bytes, are refused whole rather than split, and an empty
    // read is refused as well.
    const Case cases[] = {
        {kToggling, 25, true},   {kToggling, 24, false},  {kToggling, 26, false},
        {kToggling, 50, false},  {kToggling, 1, false},   {kToggling, 4096, false},
        {kToggling, 0, false},   {kEveryRead, 20, true},  {kEveryRead, 19, false},
        {kEveryRead, 25, false}, {kEveryRead, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.settings.frameLength) + " / " + std::to_string(c.length));
        FrameIntake intake(c.settings);
        const auto result = intake.take(counting(c.length));
        // An assertion that ends the test, since the frame is dereferenced below.
        ASSERT_EQ(result.frame.has_value(), c.accepted);
        if (c.accepted) {
            const ByteBuffer whole = counting(c.length);
            EXPECT_TRUE(std::ranges::equal(result.frame->bytes(), whole));
        }
        // The intake's length test is the one a recorder or a test applies.
        EXPECT_EQ(acceptFrame(counting(c.length), static_cast<std::size_t>(c.settings.frameLength))
                      .has_value(),
                  c.accepted);
    }
}

// One read in a sequence: the action it must return, and the state the intake must hold once it is
// taken.
struct LampCase {
    int length;
    LampAction lamp;
    bool lampStateAfter;
};

TEST(FrameIntake, TogglesOnlyForAFrameOfTheRightLength) {
    // In this mode the state stays false throughout; a toggle is only requested, not recorded in
    // lampState.
    const LampCase reads[] = {{25, LampAction::Toggle, false}, {7, LampAction::None, false},
                              {25, LampAction::Toggle, false}, {50, LampAction::None, false},
                              {1, LampAction::None, false},    {25, LampAction::Toggle, false}};
    FrameIntake intake(kToggling);
    for (const auto& read : reads) {
        SCOPED_TRACE(read.length);
        EXPECT_EQ(intake.take(counting(read.length)).lamp, read.lamp);
        EXPECT_EQ(intake.lampState(), read.lampStateAfter);
    }
}

TEST(FrameIntake, TogglesForAFrameWhateverItsChecksum) {
    // 25 bytes of 0x01: the XOR of the first 24 is 0, not the last byte.
    FrameIntake intake(kToggling);
    // Parentheses matter: braces would make a buffer of two bytes, 25 and 1.
    const auto result = intake.take(ByteBuffer(25, 0x01));
    EXPECT_TRUE(result.frame.has_value());
    EXPECT_EQ(result.lamp, LampAction::Toggle);
}

TEST(FrameIntake, ColoursTheLampFromLampStateOnEveryRead) {
    // lampState starts false, so the first read asks for red, the lamp's own colour.
    const LampCase reads[] = {{20, LampAction::SetRed, true}, {7, LampAction::SetTitleBar, false},
                              {20, LampAction::SetRed, true}, {40, LampAction::SetTitleBar, false},
                              {20, LampAction::SetRed, true}, {20, LampAction::SetTitleBar, false}};
    // Each read flips the state, whatever its length: the 20-byte read finds false, asks for red
    // and leaves true; the 7-byte read finds true, asks for the title bar colour and leaves false.
    FrameIntake intake(kEveryRead);
    for (const auto& read : reads) {
        SCOPED_TRACE(read.length);
        EXPECT_EQ(intake.take(counting(read.length)).lamp, read.lamp);
        EXPECT_EQ(intake.lampState(), read.lampStateAfter);
    }
}

TEST(FrameIntake, WrongLengthReport) {
    {
        FrameIntake intake(kToggling);
        const auto result = intake.take(counting(24));
        EXPECT_FALSE(result.frame);
        EXPECT_EQ(result.errorText, "数据接收错误");
        // The same intake takes a good frame next, so the error text belongs to one read and does
        // not linger.
        EXPECT_TRUE(intake.take(counting(25)).errorText.empty());
    }
    {
        // One byte too many is still refused here, but silently, as reportWrongLength is off.
        FrameIntake intake(kEveryRead);
        const auto result = intake.take(counting(21));
        EXPECT_FALSE(result.frame);
        EXPECT_TRUE(result.errorText.empty());
    }
}

} // namespace
} // namespace compass
