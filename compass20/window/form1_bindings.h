#pragma once

#include "compass20/console20.h"
#include "console_common/control_binding.h"

#include <span>

namespace compass::compass20 {

using Binding = ControlBinding<Console20>;

// What each control of the window shows and does; the control names of the
// window live here and in its layout and command tables.
std::span<const Binding> form1Bindings();

} // namespace compass::compass20
