#pragma once

#include "compass25/control.h"
#include "protocol/command_code.h"

#include <span>
#include <string_view>

namespace compass {

// What a command button does after its command went out.
enum class AfterSend {
    // Both watches off, the calibration line empty, the soft-iron figures hidden.
    ResetCalibration,
    // The soft-iron watch off, the calibration line empty, the figures hidden;
    // the hard-iron watch stays as it was.
    ResetSoftIronCalibration,
    HardIronStart, // "硬磁数据采集.....", both watches off
    HardIronEnd,   // "计算参数.....", the hard-iron watch on
    SoftIronStart, // "软磁数据采集.....", both watches off
    SoftIronEnd,   // "计算参数.....", the soft-iron watch on
    Nothing,
};

// One button of the command panel that sends one command code.
struct CommandButton {
    compass25::Control control; // its button, Control::HardIronStart
    std::string_view caption;   // "开始硬磁标定"
    std::string_view tooltip;   // empty when none
    CommandCode code;
    AfterSend after;
    bool visible; // the hidden ones stay hidden for the whole run
};

std::span<const CommandButton> commandButtons();

// Null when that control is no command button.
const CommandButton* findCommandButton(compass25::Control control);

} // namespace compass
