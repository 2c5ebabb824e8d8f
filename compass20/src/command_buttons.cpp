/*
 * Holds the window's command buttons in one constant table and gives access to it as a whole or by
 * name. The lookup searches the same span that legacyButtons hands out, so an entry found by name
 * is the table's own and its address stays valid for the whole run.
 */
#include "compass20/command_buttons.h"

#include "console_common/named_table.h"

#include <array>

namespace compass {

namespace {

constexpr std::string_view kRateTip = "设置罗盘的数据输出速率";

// Each row gives name, caption, tooltip, command and whether the button can be pressed. Two rows
// send ContinuousOutput, so the name identifies a button and the code does not. The size is
// written out: a row too many does not compile, but a row too few leaves a blank entry at the end,
// so change the 25 along with the rows.
constexpr std::array<LegacyButton, 25> kButtons{{
    {"Command1", "速度1", kRateTip, CommandCode::Rate1, true},
    {"Command2", "速度2", kRateTip, CommandCode::Rate2, true},
    {"Command3", "速度3", kRateTip, CommandCode::Rate3, true},
    {"Command4", "速度4", kRateTip, CommandCode::Rate4, true},
    {"Command5", "速度5", kRateTip, CommandCode::Rate5, true},
    {"Command110", "单次输出", "", CommandCode::SingleOutput, true},
    {"Command111", "连续输出", "", CommandCode::ContinuousOutput, true},
    // The same command to the module as "连续输出".
    {"Command21", "正常输出", "", CommandCode::ContinuousOutput, true},
    {"Command18", "设置零点指向", "", CommandCode::SetZeroHeading, true},
    {"Command24", "开始转动标定", "再次校准罗盘，只需水平转动即可", CommandCode::HardIronCalStart,
     true},
    {"Command23", "结束转动标定", "保存罗盘再次校准的参数", CommandCode::HardIronCalEnd, true},
    {"Command6", "X最大值", "设置X轴最大值", CommandCode::XAxisMax, false},
    {"Command7", "X最小值", "设置X轴最小值", CommandCode::XAxisMin, false},
    {"Command8", "Y最大值", "设置Y轴最大值", CommandCode::YAxisMax, false},
    {"Command9", "Y最小值", "设置Y轴最小值", CommandCode::YAxisMin, false},
    {"Command10", "记录参数", "记录XY轴的极限值", CommandCode::RecordAxisLimits, false},
    {"Command20", "磁北修正", "", CommandCode::NorthCorrection, true},
    {"Command19", "清除磁北修正", "", CommandCode::ClearNorthCorrection, true},
    {"Command11", "X Y 磁场", "罗盘水平转动标定，设置XY轴最大值。", CommandCode::FieldXYMax, false},
    {"Command12", "Z 磁场", "罗盘侧向标定，设置Z轴最大值。", CommandCode::FieldZMax, false},
    {"Command13", "磁场计算", "保存XYZ轴的最大值", CommandCode::FieldCompute, false},
    {"Command14", "停止转动", "停止转动，XY与Z转动后都需按此按钮。", CommandCode::StopRotation,
     false},
    {"Command15", "角度校准1", "与角度校准2一同设置罗盘的0点", CommandCode::AngleZero1, true},
    {"Command16", "角度校准2", "与角度校准1一同设置罗盘的0点", CommandCode::AngleZero2, true},
    {"Command17", "记录角度零点", "记录罗盘0点的角度值", CommandCode::RecordAngleZero, true},
}};

} // namespace

std::span<const LegacyButton> legacyButtons() {
    return kButtons;
}

// Gives null for a name that is not in the table, such as that of the port button, Command25, so
// callers have to check.
const LegacyButton* findLegacyButton(std::string_view name) {
    return findNamed(legacyButtons(), name);
}

} // namespace compass
