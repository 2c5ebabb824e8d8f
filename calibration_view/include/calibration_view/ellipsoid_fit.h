#pragma once

#include "calibration_view/field_point.h"

#include <array>
#include <optional>
#include <span>

namespace compass {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// The ellipsoid the field points of a module turned all round lie on: the
// earth's field u (a sphere of radius `fieldStrength`) seen through the
// module's own iron as p = centre + softIron * u, softIron symmetric with
// determinant 1, so that it only changes the sphere's shape.
struct EllipsoidFit {
    FieldPoint centre;    // the hard-iron offset
    Matrix3 softIron{};   // symmetric, determinant 1
    Matrix3 correction{}; // the inverse of softIron: u = correction * (p - centre)
    double fieldStrength = 0;
    // The mean length of the corrected points, and the root-mean-square
    // distance of those points from the sphere of that radius, over it.
    double radius = 0;
    double relativeError = 0;
};

// The corrected point: the earth's field as the fit takes it to be.
FieldPoint corrected(const EllipsoidFit& fit, const FieldPoint& p);

// The spread of the points along their narrowest direction over the spread
// along their widest (the square roots of the smallest and largest
// eigenvalues of their covariance): 0 for points on one plane or one line,
// about 1 for a sphere all round. 0 for fewer than 2 points.
double flatness(std::span<const FieldPoint> older, std::span<const FieldPoint> newer);

// The same of a covariance given as xx, yy, zz, xy, xz, yz.
double covarianceFlatness(const std::array<double, 6>& covariance);

// Below this flatness the points fix no ellipsoid: a module turned flat
// with a little rocking gives one direction too little to fit the third
// axis by.
inline constexpr double kLeastSpreadForEllipsoid = 0.1;

// The algebraic least-squares ellipsoid through the points (the quadric
// x'Mx + 2g'x = 1 about their mean), in the two runs a ring holds them in.
// None for fewer than 9 points, for points too flat to fix it (see
// above), or when the best quadric is no ellipsoid.
std::optional<EllipsoidFit> fitEllipsoid(std::span<const FieldPoint> older,
                                         std::span<const FieldPoint> newer = {});

} // namespace compass
