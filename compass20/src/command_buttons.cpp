/*
 * Keeps the fixed table of the window's command buttons and gives two ways into it: the whole
 * table as a span, or one entry looked up by its control. Both hand out the same static entries,
 * so references and pointers to them stay valid while the program runs.
 */
#include "compass20/command_buttons.h"

#include <array>

namespace compass {

namespace {

using K = compass20::Control;

// One text for the five rate buttons, so their tooltips cannot drift apart.
constexpr std::string_view kRateTip = "设置罗盘的数据输出速率";

// Each control must occur once, because the lookup stops at the first match; a command may repeat.
// A row ending in false stays listed, but Console20::press returns before sending its code. A
// further row does not compile until the count of 25 is raised.
constexpr std::array<LegacyButton, 25> kButtons{{
    {K::Rate1, "速度1", kRateTip, CommandCode::Rate1, true},
    {K::Rate2, "速度2", kRateTip, CommandCode::Rate2, true},
    {K::Rate3, "速度3", kRateTip, CommandCode::Rate3, true},
    {K::Rate4, "速度4", kRateTip, CommandCode::Rate4, true},
    {K::Rate5, "速度5", kRateTip, CommandCode::Rate5, true},
    {K::SingleOutput, "单次输出", "", CommandCode::SingleOutput, true},
    {K::ContinuousOutput, "连续输出", "", CommandCode::ContinuousOutput, true},
    // The same command to the module as "连续输出".
    {K::NormalOutput, "正常输出", "", CommandCode::ContinuousOutput, true},
    {K::SetZeroHeading, "设置零点指向", "", CommandCode::SetZeroHeading, true},
    {K::CalibrationStart, "开始转动标定", "再次校准罗盘，只需水平转动即可",
     CommandCode::HardIronCalStart, true},
    {K::CalibrationEnd, "结束转动标定", "保存罗盘再次校准的参数", CommandCode::HardIronCalEnd,
     true},
    {K::XAxisMax, "X最大值", "设置X轴最大值", CommandCode::XAxisMax, false},
    {K::XAxisMin, "X最小值", "设置X轴最小值", CommandCode::XAxisMin, false},
    {K::YAxisMax, "Y最大值", "设置Y轴最大值", CommandCode::YAxisMax, false},
    {K::YAxisMin, "Y最小值", "设置Y轴最小值", CommandCode::YAxisMin, false},
    {K::RecordAxisLimits, "记录参数", "记录XY轴的极限值", CommandCode::RecordAxisLimits, false},
    {K::NorthCorrection, "磁北修正", "", CommandCode::NorthCorrection, true},
    {K::ClearNorthCorrection, "清除磁北修正", "", CommandCode::ClearNorthCorrection, true},
    {K::FieldXYMax, "X Y 磁场", "罗盘水平转动标定，设置XY轴最大值。", CommandCode::FieldXYMax,
     false},
    {K::FieldZMax, "Z 磁场", "罗盘侧向标定，设置Z轴最大值。", CommandCode::FieldZMax, false},
    {K::FieldCompute, "磁场计算", "保存XYZ轴的最大值", CommandCode::FieldCompute, false},
    {K::StopRotation, "停止转动", "停止转动，XY与Z转动后都需按此按钮。", CommandCode::StopRotation,
     false},
    {K::AngleZero1, "角度校准1", "与角度校准2一同设置罗盘的0点", CommandCode::AngleZero1, true},
    {K::AngleZero2, "角度校准2", "与角度校准1一同设置罗盘的0点", CommandCode::AngleZero2, true},
    {K::RecordAngleZero, "记录角度零点", "记录罗盘0点的角度值", CommandCode::RecordAngleZero, true},
}};

} // namespace

std::span<const LegacyButton> legacyButtons() {
    return kButtons;
}

// Returns null for a control without a row, such as the port button, so callers check before using
// the result.
const LegacyButton* findLegacyButton(compass20::Control control) {
    for (const LegacyButton& button : legacyButtons()) {
        if (button.control == control) {
            return &button;
        }
    }
    return nullptr;
}

} // namespace compass
