#pragma once

#include "console_core/reading_sink.h"

namespace compass {

class Console25;

// What a good frame says beyond its readings: the module's address, the
// factory sample a capture waits for, and the result of the calibration the
// console watches for, with its report line. It comes before the readouts,
// which show the address it adopted.
class CalibrationWatch final : public ReadingSink {
public:
    explicit CalibrationWatch(Console25& console) : console_(console) {}

    void accepted(const AcceptedReading& reading) override;

private:
    Console25& console_;
};

} // namespace compass
