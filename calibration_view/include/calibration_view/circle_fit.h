#pragma once

#include <optional>
#include <span>

namespace compass {

struct PlanePoint {
    double x = 0;
    double y = 0;
};

struct CircleFit {
    PlanePoint centre;
    double radius = 0;
    // The root-mean-square radial distance of the points from the circle,
    // over the radius.
    double relativeError = 0;
};

// The least-squares circle through the points: the algebraic fit, refined on
// the geometric (radial) distances. None for fewer than 3 points, or for
// points that lie on one spot or on one line, which fix no circle.
std::optional<CircleFit> fitCircle(std::span<const PlanePoint> points);

} // namespace compass
