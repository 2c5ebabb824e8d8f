/*
 * Puts an accepted reading's address and tilts into the console's display fields and leaves the
 * rest to showCommonReadouts.
 */
#include "compass25/telemetry_readouts_sink.h"

#include "compass25/console25.h"
#include "compass25/console25_texts.h"
#include "console_common/number_text.h"
#include "console_core/common_readouts.h"

#include <string>

namespace compass {

void TelemetryReadoutsSink::accepted(const AcceptedReading& reading) {
    Console25& c = console_;
    const CommonReading& r = reading.reading;
    c.addressLine_ = std::string(console25_text::kAddressPrefix) + formatPlain(c.deviceAddress_);
    c.readouts_.tiltX = format0_000(r.tiltX);
    c.readouts_.tiltY = format0_000(r.tiltY);
    showCommonReadouts(c.readouts_, r);
}

// The error text takes the place of the address until the next accepted reading; the readouts keep
// their last values.
void TelemetryReadoutsSink::rejected(const RejectedRead& read) {
    console_.addressLine_ = read.errorText;
    console_.changed();
}

} // namespace compass
