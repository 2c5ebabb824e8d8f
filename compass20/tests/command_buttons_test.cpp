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
        EXPECT_TRUE(actual.emplace(std::string(button.name), static_cast<int>(button.code)).second)
            << "two buttons named " << button.name;
    }
    EXPECT_EQ(actual, expected);
}

TEST(LegacyButtons, NineStayDisabled) {
    const std::set<std::string_view> disabled{"Command6",  "Command7",  "Command8",
                                              "Command9",  "Command10", "Command11",
                                              "Command12", "Command13", "Command14"};
    for (const auto& button : legacyButtons()) {
        EXPECT_EQ(button.enabled, !disabled.contains(button.name)) << button.name;
    }
}

TEST(LegacyButtons, EveryCodeIsACommandOfTheModuleAndFoundByName) {
    for (const auto& button : legacyButtons()) {
        EXPECT_TRUE(isLegacyCommand(static_cast<std::uint8_t>(button.code))) << button.name;
        EXPECT_EQ(findLegacyButton(button.name), &button) << button.name;
    }
    EXPECT_EQ(findLegacyButton("Command25"), nullptr) << "the port button sends no command";
    EXPECT_EQ(findLegacyButton(""), nullptr);
}

TEST(LegacyButtons, PressesByCaption) {
    const std::pair<std::string_view, int> presses[] = {
        {"连续输出", 0xA4},     {"正常输出", 0xA4},     {"单次输出", 0xA2},  {"速度3", 0x03},
        {"开始转动标定", 0xD0}, {"结束转动标定", 0xD1}, {"角度校准1", 0xFA}, {"记录角度零点", 0xFC},
    };
    for (const auto& [caption, code] : presses) {
        const auto* button = buttonCaptioned(caption);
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
