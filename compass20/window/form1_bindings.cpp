#include "form1_bindings.h"

#include "console_core/shared_bindings.h"

#include <array>

namespace compass::compass20 {

namespace {

using C = Console20;
using Text = std::string_view;

// The command buttons of the command table press their command; they are
// not repeated here.
// What both windows show alike comes first: the heading (the dial shows Text1
// itself), the readouts, the port row and Label22, its status line.
const auto kBindings =
    joinBindings(sharedBindings<C>({"Label1", "Text1", "Label4", "Label5", "Label6", "Label7",
                                    "Label8", "Label22", "Command25", "Text2", "Combo1"}),
                 std::array<Binding, 4>{{
                     {.control = "Label3",
                      .text = [](const C& c) { return c.readouts().tiltR; },
                      .enabled = live<C>},
                     {.control = "Label2",
                      .text = [](const C& c) { return c.readouts().tiltP; },
                      .enabled = live<C>},
                     // The record and the end.
                     {.control = "Command26", .click = [](C& c) { c.keepDataRecord(); }},
                     // The console keeps how its exit went; the window reports it.
                     {.control = "Command22", .click = [](C& c) { static_cast<void>(c.exit()); }},
                 }});

} // namespace

std::span<const Binding> form1Bindings() {
    return kBindings;
}

} // namespace compass::compass20
