#pragma once

namespace compass {

// The controls both windows have, under one handle: each window's own enum
// of controls begins with COMPASS_SHARED_CONTROLS, so a shared control has
// the same name and handle in either window and code that works both
// windows (the shared bindings, the soak, the fault driver) names it once.
// In the design: Label1, the dial's Text1, Label4 to Label8, the port row's
// status line (Label23 in compass25, Label22 in compass20), Command25, Text2,
// Combo1, Command110, Command26, Command22 and Label16.
#define COMPASS_SHARED_CONTROLS                                                                    \
    HeadingLine, HeadingText, Temperature, FieldX, FieldY, FieldZ, EchoLine, PortLine, PortButton, \
        PortNumber, BaudList, SingleOutput, KeepRecord, ExitButton, ActivityLamp

enum class SharedControl { COMPASS_SHARED_CONTROLS, Count };

// The window's handle of a shared control.
template <typename Control> constexpr Control handleOf(SharedControl control) {
    return static_cast<Control>(control);
}

// Whether `Control` begins with the shared controls, as handleOf takes it.
template <typename Control> constexpr bool beginsWithSharedControls() {
    using S = SharedControl;
    const auto same = [](Control c, S s) { return static_cast<int>(c) == static_cast<int>(s); };
    return same(Control::HeadingLine, S::HeadingLine) &&
           same(Control::HeadingText, S::HeadingText) &&
           same(Control::Temperature, S::Temperature) && same(Control::FieldX, S::FieldX) &&
           same(Control::FieldY, S::FieldY) && same(Control::FieldZ, S::FieldZ) &&
           same(Control::EchoLine, S::EchoLine) && same(Control::PortLine, S::PortLine) &&
           same(Control::PortButton, S::PortButton) && same(Control::PortNumber, S::PortNumber) &&
           same(Control::BaudList, S::BaudList) && same(Control::SingleOutput, S::SingleOutput) &&
           same(Control::KeepRecord, S::KeepRecord) && same(Control::ExitButton, S::ExitButton) &&
           same(Control::ActivityLamp, S::ActivityLamp) &&
           static_cast<int>(S::Count) <= static_cast<int>(Control::Count);
}

} // namespace compass
