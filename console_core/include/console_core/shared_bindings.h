#pragma once

#include "console_common/control_binding.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

// The names of the controls that show what both consoles show alike: the
// heading line and the dial's text, the readouts but the tilts, and the port
// row with its status line.
struct SharedControlNames {
    std::string_view headingLine, headingText;
    std::string_view temperature, fieldX, fieldY, fieldZ, echo;
    std::string_view portLine, portButton, portNumber, baudList;
};

// A readout is drawn greyed, keeping its value, while what it shows is old.
template <typename C> constexpr bool live(const C& c) {
    return !c.health().readoutsStale();
}

// Their bindings, for a console built on ConsoleCore whose readouts name
// those fields alike.
template <typename C>
constexpr std::array<ControlBinding<C>, 11> sharedBindings(const SharedControlNames& n) {
    using Text = std::string_view;
    return {{
        {.control = n.headingLine,
         .text = [](const C& c) { return c.dial().headingLine; },
         .enabled = live<C>},
        {.control = n.headingText, .text = [](const C& c) { return c.dial().headingText; }},
        {.control = n.temperature,
         .text = [](const C& c) { return c.readouts().temperature; },
         .enabled = live<C>},
        {.control = n.fieldX,
         .text = [](const C& c) { return c.readouts().fieldX; },
         .enabled = live<C>},
        {.control = n.fieldY,
         .text = [](const C& c) { return c.readouts().fieldY; },
         .enabled = live<C>},
        {.control = n.fieldZ,
         .text = [](const C& c) { return c.readouts().fieldZ; },
         .enabled = live<C>},
        {.control = n.echo, .text = [](const C& c) { return c.echo(); }, .enabled = live<C>},
        {.control = n.portLine,
         .text = [](const C& c) { return c.portLine(); },
         .tooltip = [](const C& c) { return c.portLineTooltip(); }},
        {.control = n.portButton,
         .text = [](const C& c) { return c.portCaption(); },
         .click = [](C& c) { c.portButton(); }},
        {.control = n.portNumber,
         .lookedUpTooltip = [](const C& c) { return c.portNumberTooltip(); },
         .typed = [](C& c, Text t) { c.portNumberChanged(t); }},
        {.control = n.baudList,
         // Empty but for the rate a search found, which the list shows as if chosen.
         .text =
             [](const C& c) {
                 const std::optional<int> found = c.baudListChoice();
                 return found ? std::to_string(*found) : std::string();
             },
         .typed = [](C& c, Text t) { c.baudTextChanged(t); }},
    }};
}

// One table of the parts, in order.
template <typename C, std::size_t First, std::size_t Second>
constexpr std::array<ControlBinding<C>, First + Second>
joinBindings(const std::array<ControlBinding<C>, First>& first,
             const std::array<ControlBinding<C>, Second>& second) {
    std::array<ControlBinding<C>, First + Second> joined{};
    for (std::size_t i = 0; i < First; ++i) {
        joined[i] = first[i];
    }
    for (std::size_t i = 0; i < Second; ++i) {
        joined[First + i] = second[i];
    }
    return joined;
}

} // namespace compass
