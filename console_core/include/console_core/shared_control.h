#pragma once

namespace compass {

// The controls both windows have, under one handle: each window's own enum
// of controls begins with these, by the same names and in this order, so a
// shared control has the same handle in either window and code that works
// both windows (the shared bindings, the soak, the fault driver) names it
// once.
enum class SharedControl {
    HeadingLine,
    HeadingText, // the dial's box, which the dial makes: on no row of a layout table
    Temperature,
    FieldX,
    FieldY,
    FieldZ,
    EchoLine,
    PortLine, // the port row's status line
    PortButton,
    PortNumber,
    BaudList,
    SingleOutput,
    KeepRecord,
    ExitButton,
    ActivityLamp,
    Count
};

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
