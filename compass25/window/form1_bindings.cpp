/*
 * Ties control names to calls on Console25. Lambdas that read text, enabled state or visibility
 * take a const console; those for clicks and typed text take a mutable one, so the table itself
 * holds no state. The entries shared with the other window are joined with this window's own, and
 * form1Bindings lends the result as one view. The three range boxes go through small helpers that
 * swap one field of the console's present range, so the console is handed a whole range on each
 * change.
 */
#include "form1_bindings.h"

#include "console_core/shared_bindings.h"
#include "form1_layout.h"

#include <array>

namespace compass::compass25 {

namespace {

using C = Console25;
using Text = std::string_view;

// Works on its own copy of the range and leaves the other two fields as the console had them. With
// the console at -90, 90 and 5, typing -45 into Text6 hands back -45, 90 and 5.
CompensationRange withStart(CompensationRange range, Text text) {
    range.start = text;
    return range;
}
// Fed by Text4. The text is passed on unparsed, so a half-typed entry such as a lone minus sign
// reaches compensationRangeChanged as it stands.
CompensationRange withFinish(CompensationRange range, Text text) {
    range.finish = text;
    return range;
}
// Fed by Text5; the numbers of the boxes (6, 4, 5) do not follow the order start, finish, step.
CompensationRange withStep(CompensationRange range, Text text) {
    range.step = text;
    return range;
}

// The command buttons of the command table press their command; they are
// not repeated here. What both windows show alike comes first: the heading
// (the dial shows Text1 itself), the readouts, the port row and Label23, its
// status line.
const auto kBindings = joinBindings(
    sharedBindings<C>({"Label1", "Text1", "Label4", "Label5", "Label6", "Label7", "Label8",
                       "Label23", "Command25", "Text2", "Combo1"}),
    std::array<Binding, 19>{{
        {.control = "Label3",
         .text = [](const C& c) { return c.readouts().tiltX; },
         .enabled = live<C>},
        {.control = "Label2",
         .text = [](const C& c) { return c.readouts().tiltY; },
         .enabled = live<C>},
        // The other status lines.
        {.control = "Label21", .text = [](const C& c) { return c.calibrationLine(); }},
        {.control = "Label24",
         .text = [](const C& c) { return c.softIronFigures().text; },
         .visible = [](const C& c) { return c.softIronFigures().visible; }},
        {.control = "Label25", .text = [](const C& c) { return c.addressLine(); }},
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
        {.control = kCaptureProgressName, .text = [](const C& c) { return c.captureProgress(); }},
        {.control = "Text6",
         .typed = [](C& c,
                     Text t) { c.compensationRangeChanged(withStart(c.compensationRange(), t)); }},
        {.control = "Text4",
         .typed = [](C& c,
                     Text t) { c.compensationRangeChanged(withFinish(c.compensationRange(), t)); }},
        {.control = "Text5",
         .typed = [](C& c,
                     Text t) { c.compensationRangeChanged(withStep(c.compensationRange(), t)); }},
    }});

} // namespace

// The span views a constant at namespace scope, so it stays valid after the call.
std::span<const Binding> form1Bindings() {
    return kBindings;
}

} // namespace compass::compass25
