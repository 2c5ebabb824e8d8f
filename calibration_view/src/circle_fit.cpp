#include "calibration_view/circle_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

namespace compass {

namespace {

// Points spread over about one unit (they are scaled so): a circle much
// larger than that is a line seen through noise.
constexpr double kLargestRadius = 1e4;
constexpr int kRefinements = 20;

struct Circle {
    double x = 0, y = 0, r = 0;
};

double squaredRadialError(std::span<const PlanePoint> points, const Circle& c) {
    double sum = 0;
    for (const PlanePoint& p : points) {
        const double d = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y)) - c.r;
        sum += d * d;
    }
    return sum;
}

// Gauss-Newton on the radial distances, kept only while it lowers them.
Circle refine(std::span<const PlanePoint> points, Circle circle) {
    double cost = squaredRadialError(points, circle);
    for (int i = 0; i < kRefinements; ++i) {
        Eigen::Matrix3d jtj = Eigen::Matrix3d::Zero();
        Eigen::Vector3d jtr = Eigen::Vector3d::Zero();
        for (const PlanePoint& p : points) {
            const double dx = p.x - circle.x;
            const double dy = p.y - circle.y;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d == 0) {
                continue;
            }
            const Eigen::Vector3d j(-dx / d, -dy / d, -1.0);
            jtj += j * j.transpose();
            jtr += j * (d - circle.r);
        }
        const Eigen::Vector3d step = jtj.ldlt().solve(-jtr);
        if (!step.allFinite()) {
            break;
        }
        const Circle next{circle.x + step[0], circle.y + step[1], circle.r + step[2]};
        const double nextCost = squaredRadialError(points, next);
        if (!(nextCost < cost) || next.r <= 0) {
            break;
        }
        circle = next;
        cost = nextCost;
        // Scaled points: a step this small moves nothing a view shows.
        if (step.norm() < 1e-7) {
            break;
        }
    }
    return circle;
}

} // namespace

std::optional<CircleFit> fitCircle(std::span<const PlanePoint> points) {
    if (points.size() < 3) {
        return std::nullopt;
    }
    const double n = static_cast<double>(points.size());
    PlanePoint mean;
    for (const PlanePoint& p : points) {
        mean.x += p.x;
        mean.y += p.y;
    }
    mean.x /= n;
    mean.y /= n;
    double spread = 0;
    for (const PlanePoint& p : points) {
        spread += (p.x - mean.x) * (p.x - mean.x) + (p.y - mean.y) * (p.y - mean.y);
    }
    spread = std::sqrt(spread / n);
    if (!std::isfinite(spread) ||
        spread <= 1e-12 * std::max({1.0, std::abs(mean.x), std::abs(mean.y)})) {
        return std::nullopt; // one spot
    }

    // Centred and scaled, so that the sums stay well conditioned.
    std::vector<PlanePoint> scaled;
    scaled.reserve(points.size());
    for (const PlanePoint& p : points) {
        scaled.push_back({(p.x - mean.x) / spread, (p.y - mean.y) / spread});
    }

    // The algebraic fit: a² + b² + D a + E b + F = 0 in least squares.
    Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
    Eigen::Vector3d rhs = Eigen::Vector3d::Zero();
    for (const PlanePoint& p : scaled) {
        const Eigen::Vector3d row(p.x, p.y, 1.0);
        m += row * row.transpose();
        rhs -= row * (p.x * p.x + p.y * p.y);
    }
    Eigen::FullPivLU<Eigen::Matrix3d> lu(m);
    lu.setThreshold(1e-10);
    if (lu.rank() < 3) {
        return std::nullopt; // one line
    }
    const Eigen::Vector3d def = lu.solve(rhs);
    Circle circle{-def[0] / 2, -def[1] / 2, 0};
    const double r2 = circle.x * circle.x + circle.y * circle.y - def[2];
    if (!(r2 > 0)) {
        return std::nullopt;
    }
    circle.r = std::sqrt(r2);
    circle = refine(scaled, circle);
    if (!(circle.r > 0) || circle.r > kLargestRadius) {
        return std::nullopt;
    }

    CircleFit fit;
    fit.centre = {mean.x + circle.x * spread, mean.y + circle.y * spread};
    fit.radius = circle.r * spread;
    fit.relativeError = std::sqrt(squaredRadialError(scaled, circle) / n) / circle.r;
    return fit;
}

} // namespace compass
