#pragma once

#include "console_common/control_binding.h"
#include "console_core/shared_control.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

// A readout is drawn greyed, keeping its value, while what it shows is old.
template <typename C> constexpr bool live(const C& c) {
    return !c.health().readoutsStale();
}

// The bindings of what both consoles show and do alike: the heading line and
// the dial's text, the readouts, the port row with its status line, and the
// record and end buttons; for a console built on ConsoleCore whose readouts
// name those fields alike (the tilts are `TiltX` and `TiltY` of its
// readouts, shown on `tiltX` and `tiltY`), and a window whose handles begin
// with the shared ones.
template <typename C, typename Handle, auto TiltX, auto TiltY>
constexpr std::array<ControlBinding<C, Handle>, 15> sharedBindings(Handle tiltX, Handle tiltY) {
    using Text = std::string_view;
    const auto h = [](SharedControl control) { return handleOf<Handle>(control); };
    return {{
        {.control = h(SharedControl::HeadingLine),
         .text = [](const C& c) { return c.dial().headingLine; },
         .enabled = live<C>},
        {.control = h(SharedControl::HeadingText),
         .text = [](const C& c) { return c.dial().headingText; }},
        {.control = h(SharedControl::Temperature),
         .text = [](const C& c) { return c.readouts().temperature; },
         .enabled = live<C>},
        {.control = h(SharedControl::FieldX),
         .text = [](const C& c) { return c.readouts().fieldX; },
         .enabled = live<C>},
        {.control = h(SharedControl::FieldY),
         .text = [](const C& c) { return c.readouts().fieldY; },
         .enabled = live<C>},
        {.control = h(SharedControl::FieldZ),
         .text = [](const C& c) { return c.readouts().fieldZ; },
         .enabled = live<C>},
        {.control = h(SharedControl::EchoLine),
         .text = [](const C& c) { return c.echo(); },
         .enabled = live<C>},
        {.control = h(SharedControl::PortLine),
         .text = [](const C& c) { return c.portLine(); },
         .tooltip = [](const C& c) { return c.portLineTooltip(); }},
        {.control = h(SharedControl::PortButton),
         .text = [](const C& c) { return c.portCaption(); },
         .click = [](C& c) { c.portButton(); }},
        {.control = h(SharedControl::PortNumber),
         .lookedUpTooltip = [](const C& c) { return c.portNumberTooltip(); },
         .typed = [](C& c, Text t) { c.portNumberChanged(t); }},
        {.control = h(SharedControl::BaudList),
         // Empty but for the rate a search found, which the list shows as if chosen.
         .text =
             [](const C& c) {
                 const std::optional<int> found = c.baudListChoice();
                 return found ? std::to_string(*found) : std::string();
             },
         .typed = [](C& c, Text t) { c.baudTextChanged(t); }},
        {.control = tiltX,
         .text = [](const C& c) { return c.readouts().*TiltX; },
         .enabled = live<C>},
        {.control = tiltY,
         .text = [](const C& c) { return c.readouts().*TiltY; },
         .enabled = live<C>},
        {.control = h(SharedControl::KeepRecord), .click = [](C& c) { c.keepDataRecord(); }},
        // The console keeps how its exit went; the window reports it.
        {.control = h(SharedControl::ExitButton),
         .click = [](C& c) { static_cast<void>(c.exit()); }},
    }};
}

// One table of the parts, in order.
template <typename C, typename Handle, std::size_t First, std::size_t Second>
constexpr std::array<ControlBinding<C, Handle>, First + Second>
joinBindings(const std::array<ControlBinding<C, Handle>, First>& first,
             const std::array<ControlBinding<C, Handle>, Second>& second) {
    std::array<ControlBinding<C, Handle>, First + Second> joined{};
    for (std::size_t i = 0; i < First; ++i) {
        joined[i] = first[i];
    }
    for (std::size_t i = 0; i < Second; ++i) {
        joined[First + i] = second[i];
    }
    return joined;
}

} // namespace compass
