#pragma once

#include <cstddef>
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

// The algebraic fit's sums over a set of points, taken about an origin near
// them so that they stay well conditioned.
struct CircleSums {
    PlanePoint origin;
    double n = 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    double sxxx = 0, sxxy = 0, sxyy = 0, syyy = 0;
    // The largest squared distance from the origin of a point added: what
    // the rounding of the sums is relative to.
    double largestSquare = 0;

    void add(PlanePoint p) { change(p, 1); }
    void remove(PlanePoint p) { change(p, -1); }

private:
    void change(PlanePoint p, double sign);
};

// The fit of the points of a window that slides over a stream: each point
// added as it comes and removed as the window drops it, so that a fit costs
// no pass for the algebraic sums and starts its refinement from the last
// circle. It finds the circle that fitCircle finds over the same points, to
// rounding far below what a view shows.
class SlidingCircleFit {
public:
    void clear();
    void add(PlanePoint p);
    void remove(PlanePoint p);
    // The points held, oldest first, in the two runs a ring holds them in.
    std::optional<CircleFit> fit(std::span<const PlanePoint> older,
                                 std::span<const PlanePoint> newer);

private:
    CircleSums sums_;
    std::optional<CircleFit> last_;
    bool lastFirm_ = false;
    std::size_t changedSinceFit_ = 0;
};

} // namespace compass
