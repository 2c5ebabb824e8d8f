#pragma once

#include "protocol/protocol_description.h"

namespace compass::sim {

// A constant field of the module's own (magnetised parts near the sensor),
// in field units: the centre the horizontal field's circle turns around.
struct HardIronOffset {
    double x = 0;
    double y = 0;
    double z = 0;
};

// A module on a slowly turning table: the heading sweeps through every sector
// and stops on each exact cardinal value, the module rocks a little on both
// axes, the horizontal field turns with the heading and the temperature drifts.
class Turntable {
public:
    explicit Turntable(double degreesPerSecond, HardIronOffset hardIron = {});

    // The reading of the next frame at an output rate of `fps`; the turntable then
    // moves on by one frame's time.
    // Only the sensor fields are set.
    ModuleSample next(double fps);

private:
    double degreesPerSecond_;
    HardIronOffset hardIron_;
    int heading_ = 0; // hundredths
    double seconds_ = 0;
};

} // namespace compass::sim
