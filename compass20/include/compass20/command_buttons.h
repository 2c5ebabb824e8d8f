#pragma once

#include "compass20/control.h"
#include "protocol/command_code.h"

#include <span>
#include <string_view>

namespace compass {

// One command button of the compass20 window: a click sends its one code byte.
struct LegacyButton {
    compass20::Control control; // its button, Control::Rate1
    std::string_view caption;   // "速度1"
    std::string_view tooltip;   // empty when none
    CommandCode code;
    bool enabled; // the disabled ones stay so for the whole run
};

std::span<const LegacyButton> legacyButtons();

// Null when no command button has that name.
const LegacyButton* findLegacyButton(compass20::Control control);

} // namespace compass
