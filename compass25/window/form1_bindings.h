#pragma once

#include "compass25/console25.h"
#include "console_common/control_binding.h"

#include <span>

namespace compass::compass25 {

using Binding = ControlBinding<Console25>;

// What each control of the window shows and does; the control names of the
// window live here and in its layout and command tables.
std::span<const Binding> form1Bindings();

} // namespace compass::compass25
