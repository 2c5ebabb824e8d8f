#include "link/frame_intake.h"

#include <cstdint>
#include <deque>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace compass {
namespace {

using Kind = TickResult::Kind;

// A receive buffer driven by the test: bytes arrive between ticks, or just
// before a given count query inside a tick.
class ScriptedSource : public ByteSource {
public:
    void arrive(int count) {
        for (int i = 0; i < count; ++i) {
            waiting_.push_back(next_++);
        }
    }
    void arrive(const ByteBuffer& bytes) {
        waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
    }
    // One entry per coming count query: the bytes that land just before it.
    void arriveBeforeQueries(std::initializer_list<int> counts) { late_.assign(counts); }

    std::int16_t available() override {
        ++queries;
        if (!late_.empty()) {
            arrive(late_.front());
            late_.pop_front();
        }
        return static_cast<std::int16_t>(waiting_.size());
    }
    ByteBuffer takeAll() override {
        ++takes;
        return std::exchange(waiting_, {});
    }

    int queries = 0;
    int takes = 0;

private:
    ByteBuffer waiting_;
    std::deque<int> late_;
    std::uint8_t next_ = 0;
};

struct Step {
    int arriving; // bytes that land before this tick
    Kind kind;
    std::int16_t lastCount; // after the tick
};

struct Scenario {
    const char* name;
    IntakeSettings settings;
    std::vector<Step> steps;
};

TEST(FrameIntake, SettleRule) {
    const auto c25 = IntakeSettings::compass25();
    const auto c20 = IntakeSettings::compass20();
    const Scenario scenarios[] = {
        {"compass25 frame over several ticks",
         c25,
         {{10, Kind::Filling, 10},
          {10, Kind::Filling, 20},
          {5, Kind::Filling, 25},
          {0, Kind::Accepted, 25}}},
        {"compass20 frame over several ticks",
         c20,
         {{8, Kind::Filling, 8}, {12, Kind::Filling, 20}, {0, Kind::Accepted, 20}}},
        {"compass25 whole frame right after a take is taken at once",
         c25,
         {{25, Kind::Filling, 25},
          {0, Kind::Accepted, 25},
          {25, Kind::Accepted, 25},
          {25, Kind::Accepted, 25}}},
        {"compass20 whole frame right after a take is taken at once",
         c20,
         {{20, Kind::Filling, 20}, {0, Kind::Accepted, 20}, {20, Kind::Accepted, 20}}},
        {"compass25 idle gap resets the count, the next frame settles first",
         c25,
         {{25, Kind::Filling, 25},
          {0, Kind::Accepted, 25},
          {0, Kind::Idle, 0},
          {25, Kind::Filling, 25},
          {0, Kind::Accepted, 25}}},
        {"compass20 idle gap keeps the count, a same-length frame is taken at once",
         c20,
         {{20, Kind::Filling, 20},
          {0, Kind::Accepted, 20},
          {0, Kind::Idle, 20},
          {0, Kind::Idle, 20},
          {20, Kind::Accepted, 20}}},
        {"compass20 after an idle gap a frame of another length still settles",
         c20,
         {{20, Kind::Filling, 20},
          {0, Kind::Accepted, 20},
          {0, Kind::Idle, 20},
          {7, Kind::Filling, 7},
          {0, Kind::WrongLength, 7}}},
        {"compass25 two frames without a pause are one wrong read",
         c25,
         {{25, Kind::Filling, 25},
          {25, Kind::Filling, 50},
          {0, Kind::WrongLength, 50},
          {25, Kind::Filling, 25},
          {0, Kind::Accepted, 25}}},
        {"compass20 two frames without a pause are one wrong read",
         c20,
         {{40, Kind::Filling, 40},
          {0, Kind::WrongLength, 40},
          {20, Kind::Filling, 20},
          {0, Kind::Accepted, 20}}},
        {"compass25 a partial frame then a pause",
         c25,
         {{12, Kind::Filling, 12}, {0, Kind::WrongLength, 12}, {0, Kind::Idle, 0}}},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        FrameIntake intake(scenario.settings);
        ScriptedSource source;
        int tickNo = 0;
        for (const auto& step : scenario.steps) {
            SCOPED_TRACE("tick " + std::to_string(++tickNo));
            source.arrive(step.arriving);
            const int takesBefore = source.takes;
            const auto result = intake.tick(source);
            EXPECT_EQ(result.kind, step.kind);
            EXPECT_EQ(intake.lastCount(), step.lastCount);
            const bool took = step.kind == Kind::Accepted || step.kind == Kind::WrongLength;
            EXPECT_EQ(source.takes - takesBefore, took ? 1 : 0);
            EXPECT_EQ(result.frame.size(), step.kind == Kind::Accepted
                                               ? std::size_t(scenario.settings.frameLength)
                                               : 0u);
        }
    }
}

TEST(FrameIntake, StartsWithZeroCountAndLampStateFalse) {
    for (const auto& settings : {IntakeSettings::compass25(), IntakeSettings::compass20()}) {
        const FrameIntake intake(settings);
        EXPECT_EQ(intake.lastCount(), 0);
        EXPECT_FALSE(intake.lampState());
    }
}

TEST(FrameIntake, IdleTickAsksOnceAndTakesNothing) {
    FrameIntake intake(IntakeSettings::compass25());
    ScriptedSource source;
    const auto result = intake.tick(source);
    EXPECT_EQ(result.kind, Kind::Idle);
    EXPECT_EQ(result.lamp, LampAction::None);
    EXPECT_EQ(source.queries, 1);
    EXPECT_EQ(source.takes, 0);
}

TEST(FrameIntake, EachCountQueryIsAFreshReading) {
    // Bytes landing between the second and third query: the third one is kept.
    FrameIntake intake(IntakeSettings::compass25());
    ScriptedSource source;
    source.arrive(10);
    source.arriveBeforeQueries({0, 5, 5});
    EXPECT_EQ(intake.tick(source).kind, Kind::Filling);
    EXPECT_EQ(source.queries, 3);
    EXPECT_EQ(intake.lastCount(), 20);

    // Bytes landing between the first and second query: the second one decides.
    FrameIntake legacy(IntakeSettings::compass20());
    ScriptedSource feed;
    feed.arrive(20);
    ASSERT_EQ(legacy.tick(feed).kind, Kind::Filling);
    ASSERT_EQ(legacy.tick(feed).kind, Kind::Accepted);
    feed.queries = 0;
    feed.arrive(5);
    feed.arriveBeforeQueries({0, 15});
    const auto result = legacy.tick(feed);
    EXPECT_EQ(result.kind, Kind::Accepted);
    EXPECT_EQ(result.frame.size(), 20u);
    EXPECT_EQ(feed.queries, 2);
}

TEST(FrameIntake, AcceptedFrameIsEveryWaitingByteInOrder) {
    FrameIntake intake(IntakeSettings::compass25());
    ScriptedSource source;
    ByteBuffer sent;
    for (int i = 0; i < 25; ++i) {
        sent.push_back(static_cast<std::uint8_t>(0xF0 - 7 * i));
    }
    source.arrive(ByteBuffer(sent.begin(), sent.begin() + 9));
    ASSERT_EQ(intake.tick(source).kind, Kind::Filling);
    source.arrive(ByteBuffer(sent.begin() + 9, sent.end()));
    ASSERT_EQ(intake.tick(source).kind, Kind::Filling);
    const auto result = intake.tick(source);
    ASSERT_EQ(result.kind, Kind::Accepted);
    EXPECT_EQ(result.frame, sent);
}

// Feeds one read of `length` bytes and returns the tick that took it.
TickResult readOf(FrameIntake& intake, ScriptedSource& source, int length) {
    source.arrive(length);
    for (int i = 0; i < 3; ++i) {
        auto result = intake.tick(source);
        if (result.kind != Kind::Filling) {
            return result;
        }
        EXPECT_EQ(result.lamp, LampAction::None);
    }
    ADD_FAILURE() << "a settled buffer was not taken";
    return {};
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
    ScriptedSource source;
    for (const auto& read : reads) {
        SCOPED_TRACE(read.length);
        EXPECT_EQ(readOf(intake, source, read.length).lamp, read.lamp);
        EXPECT_EQ(intake.lampState(), read.lampStateAfter);
    }
}

TEST(FrameIntake, Compass25TogglesAlsoForABadChecksum) {
    // 25 bytes of 0x01: the XOR of the first 24 is 0, not the last byte.
    FrameIntake intake(IntakeSettings::compass25());
    ScriptedSource source;
    source.arrive(ByteBuffer(25, 0x01));
    ASSERT_EQ(intake.tick(source).kind, Kind::Filling);
    const auto result = intake.tick(source);
    EXPECT_EQ(result.kind, Kind::Accepted);
    EXPECT_EQ(result.lamp, LampAction::Toggle);
}

TEST(FrameIntake, Compass20ColoursTheLampFromLampStateOnEveryRead) {
    // lampState starts false, so the first read asks for red, the lamp's own colour.
    const LampCase reads[] = {{20, LampAction::SetRed, true}, {7, LampAction::SetTitleBar, false},
                              {20, LampAction::SetRed, true}, {40, LampAction::SetTitleBar, false},
                              {20, LampAction::SetRed, true}, {20, LampAction::SetTitleBar, false}};
    FrameIntake intake(IntakeSettings::compass20());
    ScriptedSource source;
    for (const auto& read : reads) {
        SCOPED_TRACE(read.length);
        EXPECT_EQ(readOf(intake, source, read.length).lamp, read.lamp);
        EXPECT_EQ(intake.lampState(), read.lampStateAfter);
    }
}

TEST(FrameIntake, WrongLengthReport) {
    {
        FrameIntake intake(IntakeSettings::compass25());
        ScriptedSource source;
        const auto result = readOf(intake, source, 24);
        EXPECT_EQ(result.kind, Kind::WrongLength);
        EXPECT_EQ(result.errorText, "数据接收错误");
        EXPECT_TRUE(result.echo.empty());
        EXPECT_TRUE(result.frame.empty());
        EXPECT_TRUE(readOf(intake, source, 25).errorText.empty());
    }
    {
        FrameIntake intake(IntakeSettings::compass20());
        ScriptedSource source;
        const auto result = readOf(intake, source, 21);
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
    ScriptedSource feed;
    feed.arrive(frame20);
    ASSERT_EQ(legacy.tick(feed).kind, Kind::Filling);
    const auto result = legacy.tick(feed);
    ASSERT_EQ(result.kind, Kind::Accepted);
    EXPECT_EQ(result.echo, "AA 5 0 10 F FF 7E 1 80 9A 0 0 23 2D 8C A0 C3 19 A B0 ");
    EXPECT_EQ(result.frame, frame20);

    FrameIntake intake(IntakeSettings::compass25());
    ScriptedSource source;
    const auto accepted = readOf(intake, source, 25);
    ASSERT_EQ(accepted.kind, Kind::Accepted);
    EXPECT_TRUE(accepted.echo.empty()); // the view echoes after the checksum
}

} // namespace
} // namespace compass
