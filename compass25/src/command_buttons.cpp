/*
 * Holds the table that ties a window control to its caption, its tip, the command code it sends
 * and what the console does once the command is out. Console25::press takes one of these rows,
 * sends its code and hands its AfterSend value to applyAfterSend. Adding a plain command therefore
 * means adding a row here, while new behaviour after sending needs a new AfterSend case as well.
 */
#include "compass25/command_buttons.h"

#include <array>

namespace compass {

namespace {

constexpr std::string_view kRateTip = "设置罗盘的数据输出速率";

using enum AfterSend;
using C = CommandCode;
using K = compass25::Control;

// The K:: name is the control and the bare name near the end of a row is the AfterSend action;
// some names, such as HardIronStart, exist in both enums. ResetCalibration ends both calibration
// watches, whereas ResetSoftIronCalibration leaves a hard-iron result still awaited, as after a
// change to continuous output. Nothing leaves the calibration display and watches untouched. The
// DisableFactoryCal row has a further condition in Console25::press, which ignores it until the
// operator has allowed it.
constexpr std::array kButtons = {
    CommandButton{K::Rate1, "速度1", kRateTip, C::Rate1, ResetCalibration, true},
    CommandButton{K::Rate2, "速度2", kRateTip, C::Rate2, ResetCalibration, true},
    CommandButton{K::Rate3, "速度3", kRateTip, C::Rate3, ResetCalibration, true},
    CommandButton{K::Rate4, "速度4", kRateTip, C::Rate4, ResetCalibration, true},
    CommandButton{K::Rate5, "速度5", kRateTip, C::Rate5, ResetCalibration, true},
    CommandButton{K::SingleOutput, "单次输出", "", C::SingleOutput, ResetSoftIronCalibration, true},
    CommandButton{K::ContinuousOutput, "连续输出", "", C::ContinuousOutput,
                  ResetSoftIronCalibration, true},
    CommandButton{K::AngleZero1, "角度零点标定1", "与角度校准2一同设置罗盘的0点", C::AngleZero1,
                  ResetCalibration, true},
    CommandButton{K::AngleZero2, "角度零点标定2", "与角度校准1一同设置罗盘的0点", C::AngleZero2,
                  ResetCalibration, true},
    CommandButton{K::RecordAngleZero, "记录角度零点", "记录罗盘0点的角度值", C::RecordAngleZero,
                  ResetCalibration, true},
    CommandButton{K::SetZeroHeading, "设置零点指向", "", C::SetZeroHeading, ResetCalibration, true},
    CommandButton{K::ClearNorthCorrection, "清除磁北修正", "", C::ClearNorthCorrection,
                  ResetCalibration, true},
    CommandButton{K::NorthCorrection, "磁北修正", "", C::NorthCorrection, ResetCalibration, true},
    CommandButton{K::HardIronStart, "开始硬磁标定", "", C::HardIronCalStart, HardIronStart, true},
    CommandButton{K::HardIronEnd, "结束硬磁标定", "", C::HardIronCalEnd, HardIronEnd, true},
    CommandButton{K::SoftIronStart, "开始软磁标定", "", C::SoftIronCalStart, SoftIronStart, false},
    CommandButton{K::SoftIronEnd, "结束软磁标定", "", C::SoftIronCalEnd, SoftIronEnd, false},
    CommandButton{K::DisableFactoryCal, "禁止工厂标定", "", C::DisableFactoryCal,
                  ResetSoftIronCalibration, false},
    CommandButton{K::FieldXYMax, "X Y 磁场", "罗盘水平转动标定，设置XY轴最大值。", C::FieldXYMax,
                  ResetSoftIronCalibration, false},
    CommandButton{K::FieldZMax, "Z 磁场", "罗盘侧向标定，设置Z轴最大值。", C::FieldZMax,
                  ResetCalibration, false},
    CommandButton{K::FieldCompute, "磁场计算", "保存XYZ轴的最大值", C::FieldCompute,
                  ResetCalibration, false},
    CommandButton{K::StopRotation, "停止转动", "停止转动，XY与Z转动后都需按此按钮。",
                  C::StopRotation, ResetSoftIronCalibration, false},
    CommandButton{K::FactoryFieldCalStart, "开始工厂定磁标定", "", C::FactoryFieldCalStart, Nothing,
                  false},
    CommandButton{K::FactoryFieldCalEnd, "结束工厂定磁标定", "", C::FactoryFieldCalEnd, Nothing,
                  false},
    CommandButton{K::ManualSoftIronCalStart, "开始手动软磁标定", "", C::ManualSoftIronCalStart,
                  Nothing, false},
    CommandButton{K::ClearUserCalFlag, "清除用户标定标志", "", C::ClearUserCalFlag, Nothing, false},
    CommandButton{K::RestoreUserCalFlag, "恢复用户标定标志", "", C::RestoreUserCalFlag, Nothing,
                  false},
    CommandButton{K::ClearSoftIronProjection, "清除软磁投影补偿", "", C::ClearSoftIronProjection,
                  Nothing, false},
    CommandButton{K::ClearTriaxialSoftIron, "清除三轴软磁补偿", "", C::ClearTriaxialSoftIron,
                  Nothing, false},
    CommandButton{K::ClearFactorySoftIronCal, "清除工厂软磁标定", "", C::ClearFactorySoftIronCal,
                  Nothing, false},
};

} // namespace

// The span views a constant array of static storage, so it and pointers to its rows stay valid for
// the whole run.
std::span<const CommandButton> commandButtons() {
    return kButtons;
}

// Null is an ordinary answer: controls such as StartRecording, WriteAddress and RecordCapture have
// no row, since they do more than send a fixed code. Callers must test for it before passing the
// row on. A control should have one row at most, because the first match wins.
const CommandButton* findCommandButton(compass25::Control control) {
    for (const CommandButton& button : commandButtons()) {
        if (button.control == control) {
            return &button;
        }
    }
    return nullptr;
}

} // namespace compass
