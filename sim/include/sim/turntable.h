#pragma once

#include "protocol/protocol_description.h"

#include <array>

namespace compass::sim {

// A constant field of the module's own (magnetised parts near the sensor),
// in field units: the centre the horizontal field's circle turns around.
struct HardIronOffset {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The module's own soft iron, which bends the earth's field on its way to
// the sensor: the field read is this matrix times the earth's (then the
// hard-iron field added). Symmetric and positive definite, as iron makes it.
struct SoftIronMatrix {
    std::array<std::array<double, 3>, 3> m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

// A module on a slowly turning table: the heading sweeps through every sector
// and stops on each exact cardinal value, the module rocks a little on both
// axes, the horizontal field turns with the heading and the temperature drifts.
// Tumbled (tumbleSeconds above 0), the module is also tilted over so that
// the earth's field, as the module sees it, goes from its +Z axis to its -Z
// axis and back every tumbleSeconds while it turns: a spiral over the whole
// sphere, a pitch of (180 degrees / the turns of half a tumble) apart.
class Turntable {
public:
    explicit Turntable(double degreesPerSecond, HardIronOffset hardIron = {},
                       SoftIronMatrix softIron = {}, double tumbleSeconds = 0);

    // The reading of the next frame at an output rate of `fps`; the turntable then
    // moves on by one frame's time.
    // Only the sensor fields are set.
    ModuleSample next(double fps);

    // The earth's field's strength and its angle from the module's +Z axis
    // when the module lies flat.
    static double fieldStrength();
    static double flatPolarAngle();

private:
    double degreesPerSecond_;
    HardIronOffset hardIron_;
    SoftIronMatrix softIron_;
    double tumbleSeconds_;
    int heading_ = 0; // hundredths
    double seconds_ = 0;
};

} // namespace compass::sim
