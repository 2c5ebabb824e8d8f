/*
 * Checks the button table against lists written out by hand: the byte of each button, which ones
 * are disabled, their captions and some of their tooltips. The lookup by control is checked
 * against the table itself. No console or port is involved, so a failure here points at the table
 * or its lookup.
 */
#include "compass20/command_buttons.h"
#include "protocol20/legacy_protocol.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace compass {
namespace {

using compass20::Control;

// Finds a button by its exact caption, or returns null. The first match wins, so the captions used
// by the tests have to be unique in the table.
const LegacyButton* buttonCaptioned(std::string_view caption) {
    for (const auto& button : legacyButtons()) {
        if (button.caption == caption) {
            return &button;
        }
    }
    return nullptr;
}

// The bytes need not differ: ContinuousOutput and NormalOutput both send 0xA4. What must be unique
// is the control.
TEST(LegacyButtons, EveryButtonSendsItsOwnByte) {
    // Written out from the window's button list, independent of the table.
    const std::map<Control, int> expected{
        {Control::Rate1, 0x01},                // Command1
        {Control::Rate2, 0x02},                // Command2
        {Control::Rate3, 0x03},                // Command3
        {Control::Rate4, 0x04},                // Command4
        {Control::Rate5, 0x05},                // Command5
        {Control::SingleOutput, 0xA2},         // Command110
        {Control::ContinuousOutput, 0xA4},     // Command111
        {Control::NormalOutput, 0xA4},         // Command21
        {Control::SetZeroHeading, 0xA5},       // Command18
        {Control::CalibrationStart, 0xD0},     // Command24
        {Control::CalibrationEnd, 0xD1},       // Command23
        {Control::XAxisMax, 0xE0},             // Command6
        {Control::XAxisMin, 0xE1},             // Command7
        {Control::YAxisMax, 0xE2},             // Command8
        {Control::YAxisMin, 0xE3},             // Command9
        {Control::RecordAxisLimits, 0xE4},     // Command10
        {Control::NorthCorrection, 0xE5},      // Command20
        {Control::ClearNorthCorrection, 0xE8}, // Command19
        {Control::FieldXYMax, 0xF5},           // Command11
        {Control::FieldZMax, 0xF6},            // Command12
        {Control::FieldCompute, 0xF7},         // Command13
        {Control::StopRotation, 0xF8},         // Command14
        {Control::AngleZero1, 0xFA},           // Command15
        {Control::AngleZero2, 0xFB},           // Command16
        {Control::RecordAngleZero, 0xFC},      // Command17
    };
    // Built from the table so that the two maps can be compared whole: a missing button, an extra
    // one and a wrong byte each make them differ.
    std::map<Control, int> actual;
    for (const auto& button : legacyButtons()) {
        // emplace keeps the first entry of a key and returns false for a second one. Without this
        // check a duplicated control would vanish in the map unseen.
        EXPECT_TRUE(actual.emplace(button.control, static_cast<int>(button.code)).second)
            << "two buttons of handle " << static_cast<int>(button.control);
    }
    EXPECT_EQ(actual, expected);
}

// Compares in both directions: a listed button that is enabled fails, and so does an unlisted one
// that is disabled.
TEST(LegacyButtons, NineStayDisabled) {
    const std::set<Control> disabled{
        Control::XAxisMax,  Control::XAxisMin,         Control::YAxisMax,
        Control::YAxisMin,  Control::RecordAxisLimits, Control::FieldXYMax,
        Control::FieldZMax, Control::FieldCompute,     Control::StopRotation};
    for (const auto& button : legacyButtons()) {
        EXPECT_EQ(button.enabled, !disabled.contains(button.control))
            << static_cast<int>(button.control);
    }
}

TEST(LegacyButtons, EveryCodeIsACommandOfTheModuleAndFoundByHandle) {
    for (const auto& button : legacyButtons()) {
        const int handle = static_cast<int>(button.control);
        EXPECT_TRUE(isLegacyCommand(static_cast<std::uint8_t>(button.code))) << handle;
        // Compares addresses, not contents: the lookup must return the table's own entry. A second
        // row with the same control would fail here too, since the lookup returns the first.
        EXPECT_EQ(findLegacyButton(button.control), &button) << handle;
    }
    // Controls that exist in the window but send no command must give null, not some neighbouring
    // entry.
    EXPECT_EQ(findLegacyButton(Control::PortButton), nullptr) << "the port button sends no command";
    EXPECT_EQ(findLegacyButton(Control::TiltR), nullptr);
}

TEST(LegacyButtons, PressesByCaption) {
    const std::pair<std::string_view, int> presses[] = {
        {"连续输出", 0xA4},     {"正常输出", 0xA4},     {"单次输出", 0xA2},  {"速度3", 0x03},
        {"开始转动标定", 0xD0}, {"结束转动标定", 0xD1}, {"角度校准1", 0xFA}, {"记录角度零点", 0xFC},
    };
    for (const auto& [caption, code] : presses) {
        const auto* button = buttonCaptioned(caption);
        // Stops the test at an unknown caption, since the next lines read through the pointer.
        ASSERT_NE(button, nullptr) << caption;
        EXPECT_EQ(static_cast<int>(button->code), code) << caption;
        EXPECT_TRUE(button->enabled) << caption;
    }
}

// Buttons without a tooltip are listed with an empty text, so one added by mistake is noticed as
// well.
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
