#pragma once

#include <cstdint>

namespace compass::sim {

// What the module's sensors read, in the raw units of the wire.
struct TurntableReading {
    std::uint16_t headingHundredths = 0; // 0 to 35999
    std::int16_t tiltX = 0;              // thousandths of a radian
    std::int16_t tiltY = 0;
    std::int16_t fieldX = 0; // 65536 counts to 5 units
    std::int16_t fieldY = 0;
    std::int16_t fieldZ = 0;
    std::int8_t temperature = 25;
};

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
    TurntableReading next(double fps);

private:
    double degreesPerSecond_;
    HardIronOffset hardIron_;
    int heading_ = 0; // hundredths
    double seconds_ = 0;
};

} // namespace compass::sim
