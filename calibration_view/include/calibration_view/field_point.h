#pragma once

namespace compass {

// One reading's field, in the readouts' field units.
struct FieldPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

} // namespace compass
