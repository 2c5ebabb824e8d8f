/*
 * Pins down how a raw frame of the older protocol turns into a reading, and what the table of
 * command buttons holds. The decoding tests build frames that are zero except for the bytes under
 * test, then compare the reading with values worked out beforehand; a randomised test covers
 * arbitrary frames. The button tests walk the table or look entries up by caption, and compare
 * codes, flags and tooltips with lists written out here.
 */
#include "compass20/legacy_protocol.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace compass {
namespace {

using Frame = std::array<std::uint8_t, kLegacyFrameLength>;

// Bytes not listed stay zero, so a nonzero result can only come from the ones a test sets.
// Positions are not range-checked and must be below kLegacyFrameLength; if one is repeated, the
// last value wins.
Frame frameWith(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    Frame frame{};
    for (const auto& [at, value] : bytes) {
        frame[at] = value;
    }
    return frame;
}

// The high byte comes first in the frame: 0x08, 0x00 is 2048, not 8.
struct RawCase {
    std::uint8_t hi, lo;
    double value;
};

TEST(LegacyDecode, TiltsAreSignedThousandthsOfARadian) {
    // Exact doubles of raw / 3141.59 * 180, division first.
    const RawCase cases[] = {
        {0x00, 0x00, 0.0},
        {0xFF, 0xFF, -0.05729582790879777},
        {0x80, 0x00, -1877.4696889154852},
        {0x7F, 0xFF, 1877.4123930875767},
    };
    for (const auto& c : cases) {
        const auto r = decodeLegacyFrame(frameWith({{6, c.hi}, {7, c.lo}}));
        // The comparison is exact, so multiplying before dividing could fail it by a last-digit
        // rounding difference. The bytes are printed as int because a uint8_t would stream as a
        // character.
        EXPECT_EQ(r.tiltR, c.value) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(r.tiltP, 0.0);
        const auto p = decodeLegacyFrame(frameWith({{8, c.hi}, {9, c.lo}}));
        EXPECT_EQ(p.tiltP, c.value) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(p.tiltR, 0.0);
    }
}

// The scale is raw / 65536 * 5: 0x0800 is 2048, which gives 0.15625. The top end stops just short
// of 2.5, since the largest raw value is 32767.
TEST(LegacyDecode, FieldsMapTheSigned16BitRangeToPlusMinus2_5) {
    const RawCase cases[] = {
        {0x08, 0x00, 0.15625},
        {0x80, 0x00, -2.5},
        {0xFF, 0xFF, -5.0 / 65536.0},
        {0x7F, 0xFF, 32767.0 / 65536.0 * 5.0},
    };
    for (const auto& c : cases) {
        const auto x = decodeLegacyFrame(frameWith({{10, c.hi}, {11, c.lo}}));
        const auto y = decodeLegacyFrame(frameWith({{12, c.hi}, {13, c.lo}}));
        const auto z = decodeLegacyFrame(frameWith({{14, c.hi}, {15, c.lo}}));
        EXPECT_EQ(x.fieldX, c.value) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(y.fieldY, c.value) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(z.fieldZ, c.value) << int(c.hi) << ' ' << int(c.lo);
        // Each axis is also checked against a neighbour that must stay zero, which catches byte
        // pairs assigned to the wrong axis.
        EXPECT_EQ(x.fieldY, 0.0);
        EXPECT_EQ(y.fieldZ, 0.0);
        EXPECT_EQ(z.fieldX, 0.0);
    }
}

struct HeadingCase {
    std::uint8_t hi, lo;
    std::uint16_t hundredths;
    double tenths;
    double degrees;
};

// The raw value is unsigned and is not wrapped at a full turn: 0x23, 0x2D is 35 * 256 + 45 = 9005,
// or 90.05 degrees, while 36001 stays 360.01.
TEST(LegacyDecode, HeadingKeepsItsHundredths) {
    const HeadingCase cases[] = {
        {0x00, 0x00, 0, 0.0, 0.0},           {0x23, 0x2D, 9005, 900.5, 90.05},
        {0x23, 0x23, 8995, 899.5, 89.95},    {0x11, 0xAD, 4525, 452.5, 45.25},
        {0x8C, 0xA0, 36000, 3600.0, 360.0},  {0x8C, 0xA1, 36001, 3600.1, 360.01},
        {0xFF, 0xFF, 65535, 6553.5, 655.35},
    };
    for (const auto& c : cases) {
        const auto reading = decodeLegacyFrame(frameWith({{16, c.hi}, {17, c.lo}}));
        EXPECT_EQ(reading.headingHundredths, c.hundredths);
        // Tenths and degrees mostly have no exact binary form, so these checks allow a few units
        // of rounding; the integer hundredths must match exactly.
        EXPECT_DOUBLE_EQ(reading.headingTenths, c.tenths) << c.hundredths;
        EXPECT_DOUBLE_EQ(reading.heading, c.degrees) << c.hundredths;
    }
}

TEST(LegacyDecode, TemperatureIsASignedByte) {
    const std::pair<std::uint8_t, std::int16_t> cases[] = {
        {0xFF, -1}, {0x80, -128}, {0x7F, 127}, {0x19, 25}, {0x00, 0}};
    for (const auto& [byte, degrees] : cases) {
        EXPECT_EQ(decodeLegacyFrame(frameWith({{18, byte}})).temperature, degrees) << int(byte);
    }
}

// Every 20 bytes decode; bytes 0 to 5 and 19 never reach the reading.
TEST(LegacyDecode, EveryBufferDecodesAndUnreadBytesChangeNothing) {
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> byteValue(0, 255);
    for (int round = 0; round < 5000; ++round) {
        Frame frame;
        for (auto& b : frame) {
            b = static_cast<std::uint8_t>(byteValue(random));
        }
        const auto reading = decodeLegacyFrame(frame);
        // The bounds sit just outside the extreme raw values: -32768 gives about -1877.4697 and
        // 32767 about 1877.4124.
        EXPECT_GE(reading.tiltR, -1877.47);
        EXPECT_LE(reading.tiltP, 1877.42);
        EXPECT_GE(reading.fieldY, -2.5);
        // Strictly less, because 32767 / 65536 * 5 is about 2.49992.
        EXPECT_LT(reading.fieldY, 2.5);
        EXPECT_LE(reading.heading, 655.35);
        EXPECT_GE(reading.temperature, -128);
        EXPECT_LE(reading.temperature, 127);

        Frame changed = frame;
        for (const int unread : {0, 1, 2, 3, 4, 5, 19}) {
            changed[unread] = static_cast<std::uint8_t>(byteValue(random));
        }
        const auto again = decodeLegacyFrame(changed);
        EXPECT_EQ(again.tiltR, reading.tiltR);
        EXPECT_EQ(again.tiltP, reading.tiltP);
        EXPECT_EQ(again.fieldX, reading.fieldX);
        EXPECT_EQ(again.fieldY, reading.fieldY);
        EXPECT_EQ(again.fieldZ, reading.fieldZ);
        EXPECT_EQ(again.headingHundredths, reading.headingHundredths);
        EXPECT_EQ(again.temperature, reading.temperature);
    }
}

// Gives the first match in table order, or nullptr if no caption matches. The pointer refers to
// the table's own entry, so callers check it before use.
const LegacyButton* buttonCaptioned(std::string_view caption) {
    for (const auto& button : legacyButtons()) {
        if (button.caption == caption) {
            return &button;
        }
    }
    return nullptr;
}

TEST(LegacyButtons, EveryButtonSendsItsOwnByte) {
    // Written out from the window's button list, independent of the table.
    const std::map<std::string, int> expected{
        {"Command1", 0x01},  {"Command2", 0x02},   {"Command3", 0x03},   {"Command4", 0x04},
        {"Command5", 0x05},  {"Command110", 0xA2}, {"Command111", 0xA4}, {"Command21", 0xA4},
        {"Command18", 0xA5}, {"Command24", 0xD0},  {"Command23", 0xD1},  {"Command6", 0xE0},
        {"Command7", 0xE1},  {"Command8", 0xE2},   {"Command9", 0xE3},   {"Command10", 0xE4},
        {"Command20", 0xE5}, {"Command19", 0xE8},  {"Command11", 0xF5},  {"Command12", 0xF6},
        {"Command13", 0xF7}, {"Command14", 0xF8},  {"Command15", 0xFA},  {"Command16", 0xFB},
        {"Command17", 0xFC},
    };
    std::map<std::string, int> actual;
    for (const auto& button : legacyButtons()) {
        // Names are the key because codes repeat: Command111 and Command21 both send 0xA4. A
        // repeated name makes emplace report false, where a plain assignment would hide it.
        EXPECT_TRUE(actual.emplace(std::string(button.name), static_cast<int>(button.code)).second)
            << "two buttons named " << button.name;
    }
    // Comparing whole maps also catches a missing or an extra button.
    EXPECT_EQ(actual, expected);
}

TEST(LegacyButtons, NineStayDisabledAndThreeRestartThePoll) {
    const std::set<std::string_view> disabled{"Command6",  "Command7",  "Command8",
                                              "Command9",  "Command10", "Command11",
                                              "Command12", "Command13", "Command14"};
    const std::set<std::string_view> restarting{"Command110", "Command111", "Command21"};
    // Both flags are checked on every entry, so a button outside the sets must be enabled and must
    // not restart the poll. A listed name absent from the table would go unnoticed here; the name
    // comparison in the test above catches that.
    for (const auto& button : legacyButtons()) {
        EXPECT_EQ(button.enabled, !disabled.contains(button.name)) << button.name;
        EXPECT_EQ(button.restartsPoll, restarting.contains(button.name)) << button.name;
    }
}

TEST(LegacyButtons, PressesByCaption) {
    const std::pair<std::string_view, int> presses[] = {
        {"连续输出", 0xA4},     {"正常输出", 0xA4},     {"单次输出", 0xA2},  {"速度3", 0x03},
        {"开始转动标定", 0xD0}, {"结束转动标定", 0xD1}, {"角度校准1", 0xFA}, {"记录角度零点", 0xFC},
    };
    for (const auto& [caption, code] : presses) {
        const auto* button = buttonCaptioned(caption);
        // ASSERT rather than EXPECT, since the lines below dereference the pointer.
        ASSERT_NE(button, nullptr) << caption;
        EXPECT_EQ(static_cast<int>(button->code), code) << caption;
        EXPECT_TRUE(button->enabled) << caption;
    }
}

TEST(LegacyButtons, TooltipsOfTheButtonsThatHaveOne) {
    const std::pair<std::string_view, std::string_view> tips[] = {
        {"速度1", "设置罗盘的数据输出速率"},
        {"速度5", "设置罗盘的数据输出速率"},
        {"开始转动标定", "再次校准罗盘，只需水平转动即可"},
        {"结束转动标定", "保存罗盘再次校准的参数"},
        {"X最大值", "设置X轴最大值"},
        {"记录参数", "记录XY轴的极限值"},
        {"X Y 磁场", "罗盘水平转动标定，设置XY轴最大值。"},
        {"停止转动", "停止转动，XY与Z转动后都需按此按钮。"},
        {"角度校准2", "与角度校准1一同设置罗盘的0点"},
        {"单次输出", ""},
        {"正常输出", ""},
        {"清除磁北修正", ""},
    };
    for (const auto& [caption, tooltip] : tips) {
        const auto* button = buttonCaptioned(caption);
        ASSERT_NE(button, nullptr) << caption;
        EXPECT_EQ(button->tooltip, tooltip) << caption;
    }
}

} // namespace
} // namespace compass
