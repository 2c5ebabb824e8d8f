#include "compass25/window/console25_bindings.h"

#include "compass25/window/console25_layout.h"
#include "console_core/shared_bindings.h"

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
// not repeated here. What both windows show and do alike comes first: the
// heading (the dial shows its text itself), the readouts, the port row and
// its status line, the record and the end.
const auto kBindings = joinBindings(
    sharedBindings<C, Control, &C::Readouts::tiltX, &C::Readouts::tiltY>(Control::TiltX,
                                                                         Control::TiltY),
    std::array<Binding, 15>{{
        // The other status lines.
        {.control = Control::CalibrationLine,
         .text = [](const C& c) { return c.calibrationLine(); }},
        {.control = Control::SoftIronFigures,
         .text = [](const C& c) { return c.softIronFigures().text; },
         .visible = [](const C& c) { return c.softIronFigures().visible; }},
        {.control = Control::AddressLine, .text = [](const C& c) { return c.addressLine(); }},
        // The address and the frame record.
        {.control = Control::AddressBox, .typed = [](C& c, Text t) { c.addressTextChanged(t); }},
        {.control = Control::WriteAddress, .click = [](C& c) { c.writeAddress(); }},
        {.control = Control::StartRecording, .click = [](C& c) { c.startRecording(); }},
        // The factory procedure.
        {.control = Control::AllowFactoryCal, .click = [](C& c) { c.allowFactoryCal(); }},
        {.control = Control::DisableFactoryCal,
         .enabled = [](const C& c) { return c.factoryCalDisableAllowed(); }},
        {.control = Control::CreateCaptureFile, .click = [](C& c) { c.chooseCaptureFile(); }},
        {.control = Control::RecordCapture, .click = [](C& c) { c.requestCapture(); }},
        {.control = Control::UploadCompensation, .click = [](C& c) { c.uploadCompensation(); }},
        {.control = Control::CaptureProgress,
         .text = [](const C& c) { return c.captureProgress(); }},
        {.control = Control::RangeStart,
         .typed = [](C& c,
                     Text t) { c.compensationRangeChanged(withStart(c.compensationRange(), t)); }},
        {.control = Control::RangeEnd,
         .typed = [](C& c,
                     Text t) { c.compensationRangeChanged(withFinish(c.compensationRange(), t)); }},
        {.control = Control::RangeStep,
         .typed = [](C& c,
                     Text t) { c.compensationRangeChanged(withStep(c.compensationRange(), t)); }},
    }});

} // namespace

std::span<const Binding> form1Bindings() {
    return kBindings;
}

} // namespace compass::compass25
