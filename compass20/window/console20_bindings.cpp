#include "compass20/window/console20_bindings.h"

#include "console_core/shared_bindings.h"

#include <array>

namespace compass::compass20 {

namespace {

using C = Console20;
using Text = std::string_view;

// The command buttons of the command table press their command; they are
// not repeated here. What both windows show alike comes first: the heading
// (the dial shows its text itself), the readouts, the port row and its
// status line.
const auto kBindings = joinBindings(
    sharedBindings<C, Control>(),
    std::array<Binding, 4>{{
        {.control = Control::TiltR,
         .text = [](const C& c) { return c.readouts().tiltR; },
         .enabled = live<C>},
        {.control = Control::TiltP,
         .text = [](const C& c) { return c.readouts().tiltP; },
         .enabled = live<C>},
        // The record and the end.
        {.control = Control::KeepRecord, .click = [](C& c) { c.keepDataRecord(); }},
        // The console keeps how its exit went; the window reports it.
        {.control = Control::ExitButton, .click = [](C& c) { static_cast<void>(c.exit()); }},
    }});

} // namespace

std::span<const Binding> form1Bindings() {
    return kBindings;
}

} // namespace compass::compass20
