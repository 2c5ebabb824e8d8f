#include "compass25/command_buttons.h"

#include "console_common/named_table.h"

#include <array>

namespace compass {

namespace {

constexpr std::string_view kRateTip = "设置罗盘的数据输出速率";

using enum AfterSend;
using C = CommandCode;

constexpr std::array kButtons = {
    CommandButton{"Command1", "速度1", kRateTip, C::Rate1, ResetCalibration, true},
    CommandButton{"Command2", "速度2", kRateTip, C::Rate2, ResetCalibration, true},
    CommandButton{"Command3", "速度3", kRateTip, C::Rate3, ResetCalibration, true},
    CommandButton{"Command4", "速度4", kRateTip, C::Rate4, ResetCalibration, true},
    CommandButton{"Command5", "速度5", kRateTip, C::Rate5, ResetCalibration, true},
    CommandButton{"Command110", "单次输出", "", C::SingleOutput, ResetSoftIronCalibration, true},
    CommandButton{"Command111", "连续输出", "", C::ContinuousOutput, ResetSoftIronCalibration,
                  true},
    CommandButton{"Command15", "角度零点标定1", "与角度校准2一同设置罗盘的0点", C::AngleZero1,
                  ResetCalibration, true},
    CommandButton{"Command16", "角度零点标定2", "与角度校准1一同设置罗盘的0点", C::AngleZero2,
                  ResetCalibration, true},
    CommandButton{"Command17", "记录角度零点", "记录罗盘0点的角度值", C::RecordAngleZero,
                  ResetCalibration, true},
    CommandButton{"Command18", "设置零点指向", "", C::SetZeroHeading, ResetCalibration, true},
    CommandButton{"Command19", "清除磁北修正", "", C::ClearNorthCorrection, ResetCalibration, true},
    CommandButton{"Command20", "磁北修正", "", C::NorthCorrection, ResetCalibration, true},
    CommandButton{"Command24", "开始硬磁标定", "", C::HardIronCalStart, HardIronStart, true},
    CommandButton{"Command23", "结束硬磁标定", "", C::HardIronCalEnd, HardIronEnd, true},
    CommandButton{"KSZD", "开始软磁标定", "", C::SoftIronCalStart, SoftIronStart, false},
    CommandButton{"JSRC", "结束软磁标定", "", C::SoftIronCalEnd, SoftIronEnd, false},
    CommandButton{"Command9", "禁止工厂标定", "", C::DisableFactoryCal, ResetSoftIronCalibration,
                  false},
    CommandButton{"Command11", "X Y 磁场", "罗盘水平转动标定，设置XY轴最大值。", C::FieldXYMax,
                  ResetSoftIronCalibration, false},
    CommandButton{"Command12", "Z 磁场", "罗盘侧向标定，设置Z轴最大值。", C::FieldZMax,
                  ResetCalibration, false},
    CommandButton{"Command13", "磁场计算", "保存XYZ轴的最大值", C::FieldCompute, ResetCalibration,
                  false},
    CommandButton{"Command14", "停止转动", "停止转动，XY与Z转动后都需按此按钮。", C::StopRotation,
                  ResetSoftIronCalibration, false},
    CommandButton{"GCZC", "开始工厂定磁标定", "", C::FactoryFieldCalStart, Nothing, false},
    CommandButton{"JSGC", "结束工厂定磁标定", "", C::FactoryFieldCalEnd, Nothing, false},
    CommandButton{"KSSD", "开始手动软磁标定", "", C::ManualSoftIronCalStart, Nothing, false},
    CommandButton{"Command27", "清除用户标定标志", "", C::ClearUserCalFlag, Nothing, false},
    CommandButton{"Command28", "恢复用户标定标志", "", C::RestoreUserCalFlag, Nothing, false},
    CommandButton{"Command29", "清除软磁投影补偿", "", C::ClearSoftIronProjection, Nothing, false},
    CommandButton{"Command30", "清除三轴软磁补偿", "", C::ClearTriaxialSoftIron, Nothing, false},
    CommandButton{"Command31", "清除工厂软磁标定", "", C::ClearFactorySoftIronCal, Nothing, false},
};

} // namespace

std::span<const CommandButton> commandButtons() {
    return kButtons;
}

const CommandButton* findCommandButton(std::string_view name) {
    return findNamed(commandButtons(), name);
}

} // namespace compass
