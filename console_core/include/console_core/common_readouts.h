#pragma once

#include "console_common/number_text.h"
#include "protocol/reading.h"

namespace compass {

// The temperature and field readouts of a good frame, in the window's number
// texts; the tilts are each console's own, and the core puts the heading on
// the dial.
template <typename Readouts>
void showCommonReadouts(Readouts& readouts, const CommonReading& reading) {
    readouts.temperature = formatPlain(reading.temperature);
    readouts.fieldX = format0_0000(reading.fieldX);
    readouts.fieldY = format0_0000(reading.fieldY);
    readouts.fieldZ = format0_0000(reading.fieldZ);
}

} // namespace compass
