#pragma once

#include "protocol/command_code.h"

#include <span>
#include <string_view>

namespace compass {

// One command button of the compass20 window: a click sends its one code byte.
struct LegacyButton {
    std::string_view name;    // the control's name, "Command1"
    std::string_view caption; // "速度1"
    std::string_view tooltip; // empty when none
    CommandCode code;
    bool enabled; // the disabled ones stay so for the whole run
};

std::span<const LegacyButton> legacyButtons();

// Null when no command button has that name.
const LegacyButton* findLegacyButton(std::string_view name);

} // namespace compass
