#include "compass20/window/console20_bindings.h"

#include "console_core/shared_bindings.h"

#include <array>

namespace compass::compass20 {

namespace {

using C = Console20;
using Text = std::string_view;

// The command buttons of the command table press their command; they are
// not repeated here. Every other control of the window shows or does what
// compass25's alike control does.
const auto kBindings = sharedBindings<C, Control, &C::Readouts::tiltR, &C::Readouts::tiltP>(
    Control::TiltR, Control::TiltP);

} // namespace

std::span<const Binding> form1Bindings() {
    return kBindings;
}

} // namespace compass::compass20
