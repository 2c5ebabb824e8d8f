/*
 * Turns each accepted reading into the console's readout texts, tiltP from tiltY and tiltR from
 * tiltX, and calls changed() once all are set.
 */
#include "compass20/legacy_readouts_sink.h"

#include "compass20/console20.h"
#include "console_common/number_text.h"
#include "console_core/common_readouts.h"

namespace compass {

void LegacyReadoutsSink::accepted(const AcceptedReading& reading) {
    Console20& c = console_;
    c.readouts_.tiltP = format0_000(reading.reading.tiltY);
    c.readouts_.tiltR = format0_000(reading.reading.tiltX);
    showCommonReadouts(c.readouts_, reading.reading);
    c.changed();
}

} // namespace compass
