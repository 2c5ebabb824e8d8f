#include "form1_bindings.h"

#include <array>

namespace compass::compass25 {

namespace {

using C = Console25;
using Text = std::string_view;

CompensationRange withStart(CompensationRange range, Text text) {
    range.start = text;
    return range;
}
CompensationRange withFinish(CompensationRange range, Text text) {
    range.finish = text;
    return range;
}
CompensationRange withStep(CompensationRange range, Text text) {
    range.step = text;
    return range;
}

// The command buttons of the command table press their command; they are
// not repeated here.
const std::array<Binding, 29> kBindings{{
    // The readouts; the dial shows Text1 itself.
    {.control = "Label1", .text = [](const C& c) { return c.dial().headingLine; }},
    {.control = "Text1", .text = [](const C& c) { return c.dial().headingText; }},
    {.control = "Label3", .text = [](const C& c) { return c.readouts().tiltX; }},
    {.control = "Label2", .text = [](const C& c) { return c.readouts().tiltY; }},
    {.control = "Label4", .text = [](const C& c) { return c.readouts().temperature; }},
    {.control = "Label5", .text = [](const C& c) { return c.readouts().fieldX; }},
    {.control = "Label6", .text = [](const C& c) { return c.readouts().fieldY; }},
    {.control = "Label7", .text = [](const C& c) { return c.readouts().fieldZ; }},
    {.control = "Label8", .text = [](const C& c) { return c.readouts().echo; }},
    // The status lines.
    {.control = "Label21", .text = [](const C& c) { return c.calibrationLine(); }},
    {.control = "Label23",
     .text = [](const C& c) { return c.portLine(); },
     .tooltip = [](const C& c) { return c.portLineTooltip(); }},
    {.control = "Label24",
     .text = [](const C& c) { return c.softIronFigures().text; },
     .visible = [](const C& c) { return c.softIronFigures().visible; }},
    {.control = "Label25", .text = [](const C& c) { return c.addressLine(); }},
    // The port row.
    {.control = "Command25",
     .text = [](const C& c) { return c.portCaption(); },
     .click = [](C& c) { c.portButton(); }},
    {.control = "Text2",
     .tooltip = [](const C& c) { return c.portNumberTooltip(); },
     .typed = [](C& c, Text t) { c.portNumberChanged(t); }},
    {.control = "Combo1", .typed = [](C& c, Text t) { c.baudTextChanged(t); }},
    // The address, the records and the end.
    {.control = "Text3", .typed = [](C& c, Text t) { c.addressTextChanged(t); }},
    {.control = "Command21", .click = [](C& c) { c.writeAddress(); }},
    {.control = "Command26", .click = [](C& c) { c.keepDataRecord(); }},
    {.control = "JL_SJ", .click = [](C& c) { c.startRecording(); }},
    {.control = "Command22", .click = [](C& c) { c.exit(); }},
    // The factory procedure.
    {.control = "Command10", .click = [](C& c) { c.allowFactoryCal(); }},
    {.control = "Command9", .enabled = [](const C& c) { return c.factoryCalDisableAllowed(); }},
    {.control = "Command6", .click = [](C& c) { c.chooseCaptureFile(); }},
    {.control = "Command7", .click = [](C& c) { c.requestCapture(); }},
    {.control = "Command8", .click = [](C& c) { c.uploadCompensation(); }},
    {.control = "Text6",
     .typed = [](C& c,
                 Text t) { c.compensationRangeChanged(withStart(c.compensationRange(), t)); }},
    {.control = "Text4",
     .typed = [](C& c,
                 Text t) { c.compensationRangeChanged(withFinish(c.compensationRange(), t)); }},
    {.control = "Text5",
     .typed = [](C& c, Text t) { c.compensationRangeChanged(withStep(c.compensationRange(), t)); }},
}};

} // namespace

std::span<const Binding> form1Bindings() {
    return kBindings;
}

} // namespace compass::compass25
