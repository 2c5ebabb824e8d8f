/*
 * Fits an ellipsoid to field points and turns it into a centre, a correction matrix, the inverse
 * of that matrix and a field strength. The points come in two runs that are read as one set. Their
 * mean and covariance come first: they tell whether the points are too flat to fit, and they
 * centre and scale the least-squares sums. The solved quadric must then prove to be a real
 * ellipsoid; each check that fails ends the fit with no result. Last, the points are corrected to
 * measure the radius and the error.
 */
#include "calibration_view/ellipsoid_fit.h"

#include <Eigen/Dense>
#include <cmath>

namespace compass {

namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

Vector3d vec(const FieldPoint& p) {
    return {p.x, p.y, p.z};
}

Matrix3 toArray(const Matrix3d& m) {
    Matrix3 a{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            a[r][c] = m(r, c);
        }
    }
    return a;
}

// Visits both runs as one sequence without joining them; the mean, the covariance, the fit and its
// error each take their own pass.
template <typename Each>
void forEach(std::span<const FieldPoint> older, std::span<const FieldPoint> newer, Each each) {
    for (const std::span<const FieldPoint> run : {older, newer}) {
        for (const FieldPoint& p : run) {
            each(vec(p));
        }
    }
}

struct Spread {
    Vector3d mean = Vector3d::Zero();
    Matrix3d covariance = Matrix3d::Zero();
    std::size_t n = 0;
};

// Two passes, the mean before the products: summing squares of raw coordinates would lose digits
// when the points lie far from the origin for their spread.
Spread spreadOf(std::span<const FieldPoint> older, std::span<const FieldPoint> newer) {
    Spread s;
    s.n = older.size() + newer.size();
    if (s.n == 0) {
        return s;
    }
    forEach(older, newer, [&](const Vector3d& p) { s.mean += p; });
    s.mean /= static_cast<double>(s.n);
    forEach(older, newer, [&](const Vector3d& p) {
        const Vector3d d = p - s.mean;
        s.covariance += d * d.transpose();
    });
    s.covariance /= static_cast<double>(s.n);
    return s;
}

// The smallest standard deviation over the largest, from 0 for points in a plane to 1 for an even
// spread. Variances of 4, 4 and 0.04 give sqrt(0.04 / 4) = 0.1.
double flatnessOf(const Matrix3d& covariance) {
    const Eigen::SelfAdjointEigenSolver<Matrix3d> solver(covariance, Eigen::EigenvaluesOnly);
    const Vector3d e = solver.eigenvalues(); // ascending
    // Written as a negation so that NaN is refused along with zero.
    if (!(e(2) > 0) || !std::isfinite(e(2))) {
        return 0;
    }
    // Rounding can leave the smallest eigenvalue of flat points just below zero, where the root
    // would be NaN.
    return std::sqrt(std::max(0.0, e(0)) / e(2));
}

double flatnessOf(const Spread& s) {
    return s.n < 2 ? 0 : flatnessOf(s.covariance);
}

} // namespace

// Shifts to the centre first, then applies the matrix, so the result lies about the origin and
// points on the ellipsoid come out on a sphere.
FieldPoint corrected(const EllipsoidFit& fit, const FieldPoint& p) {
    const double d[3] = {p.x - fit.centre.x, p.y - fit.centre.y, p.z - fit.centre.z};
    double u[3] = {};
    for (int r = 0; r < 3; ++r) {
        u[r] =
            fit.correction[r][0] * d[0] + fit.correction[r][1] * d[1] + fit.correction[r][2] * d[2];
    }
    return {u[0], u[1], u[2]};
}

// The order is xx, yy, zz, xy, xz, yz. A common factor cancels in the ratio.
double covarianceFlatness(const std::array<double, 6>& c) {
    Matrix3d m;
    m << c[0], c[3], c[4], c[3], c[1], c[5], c[4], c[5], c[2];
    return flatnessOf(m);
}

double flatness(std::span<const FieldPoint> older, std::span<const FieldPoint> newer) {
    return flatnessOf(spreadOf(older, newer));
}

std::optional<EllipsoidFit> fitEllipsoid(std::span<const FieldPoint> older,
                                         std::span<const FieldPoint> newer) {
    const Spread spread = spreadOf(older, newer);
    // The quadric has nine unknowns, so fewer points cannot fix it; nearly flat ones leave its
    // extent across their plane open.
    if (spread.n < 9 || flatnessOf(spread) < kLeastSpreadForEllipsoid) {
        return std::nullopt;
    }
    // About the mean and at the points' own scale, so that the sums of
    // fourth powers stay well conditioned whatever the field units.
    const double scale = std::sqrt(spread.covariance.trace());
    Eigen::Matrix<double, 9, 9> normal = Eigen::Matrix<double, 9, 9>::Zero();
    Eigen::Matrix<double, 9, 1> right = Eigen::Matrix<double, 9, 1>::Zero();
    forEach(older, newer, [&](const Vector3d& p) {
        const Vector3d q = (p - spread.mean) / scale;
        Eigen::Matrix<double, 9, 1> row;
        // The doubled terms make the solution hold the entries of M and g themselves, with no
        // halving afterwards.
        row << q.x() * q.x(), q.y() * q.y(), q.z() * q.z(), 2 * q.x() * q.y(), 2 * q.x() * q.z(),
            2 * q.y() * q.z(), 2 * q.x(), 2 * q.y(), 2 * q.z();
        normal.selfadjointView<Eigen::Lower>().rankUpdate(row);
        // The quadric is set equal to 1 at each point, so the right-hand side is just the sum of
        // the rows.
        right += row;
    });
    // The rank updates filled the lower triangle alone; this mirrors it into the upper one.
    normal = normal.selfadjointView<Eigen::Lower>();
    const Eigen::LDLT<Eigen::Matrix<double, 9, 9>> solver(normal);
    // The pivots are judged against each other, since their size grows with the number of points.
    if (solver.info() != Eigen::Success || !solver.isPositive() ||
        !(solver.vectorD().minCoeff() > 1e-12 * solver.vectorD().maxCoeff())) {
        return std::nullopt;
    }
    const Eigen::Matrix<double, 9, 1> v = solver.solve(right);
    if (!v.allFinite()) {
        return std::nullopt;
    }
    Matrix3d m;
    m << v(0), v(3), v(4), v(3), v(1), v(5), v(4), v(5), v(2);
    const Vector3d g(v(6), v(7), v(8));
    // x'Mx + 2g'x = 1 is (x - c)'M(x - c) = 1 + c'Mc with c = -M^-1 g.
    const Eigen::FullPivLU<Matrix3d> lu(m);
    // A singular M belongs to a quadric without a single centre, such as a cylinder.
    if (!lu.isInvertible()) {
        return std::nullopt;
    }
    const Vector3d c = -lu.solve(g);
    const double k = 1 + c.dot(m * c);
    // Dividing by k brings the right-hand side back to 1; a k of zero or below would blow up or
    // turn the signs of M.
    if (!(k > 0)) {
        return std::nullopt;
    }
    // In field units: (p - centre)' A (p - centre) = 1.
    const Matrix3d a = m / (k * scale * scale);
    const Eigen::SelfAdjointEigenSolver<Matrix3d> shape(a);
    // These are eigenvalues, not lengths: a semi-axis is 1 / sqrt of its eigenvalue. They ascend,
    // so testing the first for being positive covers all three and rules out hyperboloids.
    const Vector3d axes = shape.eigenvalues();
    if (shape.info() != Eigen::Success || !(axes(0) > 0)) {
        return std::nullopt;
    }
    // A = (B S)^-2 with det S = 1: B = det A^(-1/6), S = (A^(1/2) B)^-1.
    const double strength = std::pow(axes(0) * axes(1) * axes(2), -1.0 / 6);
    const Matrix3d root =
        shape.eigenvectors() * axes.cwiseSqrt().asDiagonal() * shape.eigenvectors().transpose();
    // Has determinant 1 and takes the ellipsoid to a sphere of radius `strength`. Semi-axes 0.55,
    // 0.5, 0.5 give a strength of 0.516 and factors of 0.938, 1.032, 1.032.
    Matrix3d correction = strength * root;
    // The inverse of the correction, built from the same eigenvectors with inverted factors, so no
    // matrix has to be inverted.
    Matrix3d softIron = shape.eigenvectors() *
                        (axes.cwiseSqrt() * strength).cwiseInverse().asDiagonal() *
                        shape.eigenvectors().transpose();
    // Symmetric to the last bit, as they are in exact arithmetic.
    correction = (correction + correction.transpose().eval()) / 2;
    // Without eval() the transpose would be read from the matrix while it is being overwritten.
    softIron = (softIron + softIron.transpose().eval()) / 2;

    EllipsoidFit fit;
    const Vector3d centre = spread.mean + scale * c;
    fit.centre = {centre.x(), centre.y(), centre.z()};
    fit.softIron = toArray(softIron);
    fit.correction = toArray(correction);
    fit.fieldStrength = strength;
    double sum = 0;
    forEach(older, newer, [&](const Vector3d& p) { sum += (correction * (p - centre)).norm(); });
    // The mean corrected length, while fieldStrength comes from the quadric; the two agree on
    // exact points and part slightly with noise.
    fit.radius = sum / static_cast<double>(spread.n);
    double squares = 0;
    forEach(older, newer, [&](const Vector3d& p) {
        const double d = (correction * (p - centre)).norm() - fit.radius;
        squares += d * d;
    });
    // The root mean square distance from the sphere as a fraction of its radius, so it does not
    // depend on the field units.
    fit.relativeError =
        fit.radius > 0 ? std::sqrt(squares / static_cast<double>(spread.n)) / fit.radius : 0;
    if (!std::isfinite(fit.radius) || !std::isfinite(fit.relativeError)) {
        return std::nullopt;
    }
    return fit;
}

} // namespace compass
