#pragma once

#include "console_core/reading_sink.h"

namespace compass {

class Console25;

// The readouts of the last good frame and the address line, which also says
// what was wrong with a read that was not one.
class TelemetryReadoutsSink final : public ReadingSink {
public:
    explicit TelemetryReadoutsSink(Console25& console) : console_(console) {}

    void accepted(const AcceptedReading& reading) override;
    void rejected(const RejectedRead& read) override;

private:
    Console25& console_;
};

} // namespace compass
