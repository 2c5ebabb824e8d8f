#pragma once

#include "compass25/console25.h"
#include "compass25/control.h"
#include "console_common/control_binding.h"

#include <span>

namespace compass::compass25 {

using Binding = ControlBinding<Console25, Control>;

// What each control of the window shows and does, by its handle.
std::span<const Binding> form1Bindings();

} // namespace compass::compass25
