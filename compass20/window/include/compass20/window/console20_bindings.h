#pragma once

#include "compass20/console20.h"
#include "compass20/control.h"
#include "console_common/control_binding.h"

#include <span>

namespace compass::compass20 {

using Binding = ControlBinding<Console20, Control>;

// What each control of the window shows and does, by its handle.
std::span<const Binding> form1Bindings();

} // namespace compass::compass20
