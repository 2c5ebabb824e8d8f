#include "form1_bindings.h"

#include <array>

namespace compass::compass20 {

namespace {

using C = Console20;
using Text = std::string_view;

// The command buttons of the command table press their command; they are
// not repeated here.
const std::array<Binding, 15> kBindings{{
    // The readouts; the dial shows Text1 itself.
    {.control = "Label1", .text = [](const C& c) { return c.dial().headingLine; }},
    {.control = "Text1", .text = [](const C& c) { return c.dial().headingText; }},
    {.control = "Label3", .text = [](const C& c) { return c.readouts().tiltR; }},
    {.control = "Label2", .text = [](const C& c) { return c.readouts().tiltP; }},
    {.control = "Label4", .text = [](const C& c) { return c.readouts().temperature; }},
    {.control = "Label5", .text = [](const C& c) { return c.readouts().fieldX; }},
    {.control = "Label6", .text = [](const C& c) { return c.readouts().fieldY; }},
    {.control = "Label7", .text = [](const C& c) { return c.readouts().fieldZ; }},
    {.control = "Label8", .text = [](const C& c) { return c.readouts().echo; }},
    // The port row and its status line.
    {.control = "Label22",
     .text = [](const C& c) { return c.portLine(); },
     .tooltip = [](const C& c) { return c.portLineTooltip(); }},
    {.control = "Command25",
     .text = [](const C& c) { return c.portCaption(); },
     .click = [](C& c) { c.portButton(); }},
    {.control = "Text2",
     .tooltip = [](const C& c) { return c.portNumberTooltip(); },
     .typed = [](C& c, Text t) { c.portNumberChanged(t); }},
    {.control = "Combo1", .typed = [](C& c, Text t) { c.baudTextChanged(t); }},
    // The record and the end.
    {.control = "Command26", .click = [](C& c) { c.keepDataRecord(); }},
    // The console keeps how its exit went; the window reports it.
    {.control = "Command22", .click = [](C& c) { static_cast<void>(c.exit()); }},
}};

} // namespace

std::span<const Binding> form1Bindings() {
    return kBindings;
}

} // namespace compass::compass20
