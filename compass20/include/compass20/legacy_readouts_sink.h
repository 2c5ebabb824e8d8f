#pragma once

#include "console_core/reading_sink.h"

namespace compass {

class Console20;

// The readouts of the last good frame.
class LegacyReadoutsSink final : public ReadingSink {
public:
    explicit LegacyReadoutsSink(Console20& console) : console_(console) {}

    void accepted(const AcceptedReading& reading) override;

private:
    Console20& console_;
};

} // namespace compass
