#include "calibration_view/circle_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

namespace compass {

namespace {

// Over the points' spread: a circle much larger than that is a line seen
// through noise.
constexpr double kLargestRadius = 1e4;
constexpr int kRefinements = 20;
// Over the points' spread: a step this small moves nothing a view shows.
constexpr double kSmallestStep = 1e-7;
// What a fit must reach to be refined from at the next fit.
constexpr double kFirmCurvature = 0.01;
constexpr double kFirmError = 0.1;

struct Circle {
    double x = 0, y = 0, r = 0;
};

struct Runs {
    std::span<const PlanePoint> older, newer;

    template <typename Each> void forEach(Each each) const {
        for (const PlanePoint& p : older) {
            each(p);
        }
        for (const PlanePoint& p : newer) {
            each(p);
        }
    }
    double size() const { return static_cast<double>(older.size() + newer.size()); }
};

// The sums about the points' mean, as well conditioned as they can be.
CircleSums sumsAboutMean(const Runs& points) {
    PlanePoint mean;
    points.forEach([&](const PlanePoint& p) {
        mean.x += p.x;
        mean.y += p.y;
    });
    mean.x /= points.size();
    mean.y /= points.size();
    CircleSums sums;
    sums.origin = mean;
    points.forEach([&](const PlanePoint& p) { sums.add(p); });
    return sums;
}

// The mean's offset from the origin and the spread, squared, from the sums.
struct Moments {
    double mx = 0, my = 0, spread2 = 0;
};
Moments moments(const CircleSums& s) {
    Moments m;
    m.mx = s.sx / s.n;
    m.my = s.sy / s.n;
    m.spread2 = (s.sxx + s.syy) / s.n - m.mx * m.mx - m.my * m.my;
    return m;
}

// Sums that lost too many digits to what was added and removed: a mean
// far from the origin for the spread, or a spread far below the points that
// passed through.
bool sumsWornOut(const CircleSums& s) {
    const Moments m = moments(s);
    if (!std::isfinite(m.spread2)) {
        return true;
    }
    return (s.largestSquare > 0 && !(m.spread2 > 1e-8 * s.largestSquare)) ||
           m.mx * m.mx + m.my * m.my > 100 * m.spread2;
}

struct Start {
    Circle circle;
    double spread = 0;
};

// The algebraic fit, a² + b² + D a + E b + F = 0 in least squares, solved
// on the points centred on their mean and scaled by their spread.
std::optional<Start> algebraicCircle(const CircleSums& s) {
    if (s.n < 3) {
        return std::nullopt;
    }
    const double n = s.n;
    const Moments m = moments(s);
    const double spread = std::sqrt(std::max(0.0, m.spread2));
    const PlanePoint mean{s.origin.x + m.mx, s.origin.y + m.my};
    if (!std::isfinite(spread) ||
        spread <= 1e-12 * std::max({1.0, std::abs(mean.x), std::abs(mean.y)})) {
        return std::nullopt; // one spot
    }
    const double mx = m.mx, my = m.my;
    // The sums about the mean, from those about the origin.
    const double cxx = s.sxx - n * mx * mx;
    const double cxy = s.sxy - n * mx * my;
    const double cyy = s.syy - n * my * my;
    const double cxxx = s.sxxx - 3 * mx * s.sxx + 2 * n * mx * mx * mx;
    const double cyyy = s.syyy - 3 * my * s.syy + 2 * n * my * my * my;
    const double cxyy = s.sxyy - 2 * my * s.sxy - mx * s.syy + 2 * n * mx * my * my;
    const double cxxy = s.sxxy - 2 * mx * s.sxy - my * s.sxx + 2 * n * mx * mx * my;
    const double k2 = 1 / (spread * spread);
    const double k3 = k2 / spread;

    Eigen::Matrix3d a;
    a << cxx * k2, cxy * k2, 0, cxy * k2, cyy * k2, 0, 0, 0, n;
    const Eigen::Vector3d rhs(-(cxxx + cxyy) * k3, -(cxxy + cyyy) * k3, -(cxx + cyy) * k2);
    Eigen::FullPivLU<Eigen::Matrix3d> lu(a);
    lu.setThreshold(1e-10);
    if (lu.rank() < 3) {
        return std::nullopt; // one line
    }
    const Eigen::Vector3d def = lu.solve(rhs);
    const double cx = -def[0] / 2;
    const double cy = -def[1] / 2;
    const double r2 = cx * cx + cy * cy - def[2];
    if (!(r2 > 0)) {
        return std::nullopt;
    }
    return Start{{mean.x + cx * spread, mean.y + cy * spread, std::sqrt(r2) * spread}, spread};
}

// The squared radial distances at a circle, with the normal equations of a
// Gauss-Newton step from it, in one pass.
struct Evaluation {
    double cost = 0;
    Eigen::Matrix3d jtj = Eigen::Matrix3d::Zero();
    Eigen::Vector3d jtr = Eigen::Vector3d::Zero();
};

Evaluation evaluate(const Runs& points, const Circle& c) {
    double cost = 0, uxx = 0, uxy = 0, uyy = 0, ux = 0, uy = 0, used = 0;
    double rx = 0, ry = 0, rr = 0;
    points.forEach([&](const PlanePoint& p) {
        const double dx = p.x - c.x;
        const double dy = p.y - c.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        const double residual = d - c.r;
        cost += residual * residual;
        if (d == 0) {
            return;
        }
        const double ex = dx / d;
        const double ey = dy / d;
        uxx += ex * ex;
        uxy += ex * ey;
        uyy += ey * ey;
        ux += ex;
        uy += ey;
        used += 1;
        rx += ex * residual;
        ry += ey * residual;
        rr += residual;
    });
    // The Jacobian's row at a point is (-ex, -ey, -1).
    Evaluation e;
    e.cost = cost;
    e.jtj << uxx, uxy, ux, uxy, uyy, uy, ux, uy, used;
    e.jtr << -rx, -ry, -rr;
    return e;
}

// Gauss-Newton on the radial distances, kept only while it lowers them.
// `firm` says whether it ended on a step too small to show, at a circle the
// points fix firmly: the smallest curvature of the radial distances there
// well above zero (an arc of more than about 110 degrees) and the points
// near the circle. From such a circle a start anywhere near finds it again.
std::optional<CircleFit> refine(const Runs& points, Circle circle, double spread,
                                bool* firm = nullptr) {
    if (firm) {
        *firm = false;
    }
    Evaluation e = evaluate(points, circle);
    // Ended on a step too small to show.
    bool converged = false;
    for (int i = 0; i < kRefinements; ++i) {
        const Eigen::Vector3d step = e.jtj.ldlt().solve(-e.jtr);
        if (!step.allFinite()) {
            break;
        }
        const bool small = step.norm() < kSmallestStep * spread;
        const Circle next{circle.x + step[0], circle.y + step[1], circle.r + step[2]};
        if (next.r <= 0) {
            break;
        }
        // Too small to show: taken without the pass that would check it, and
        // the distances' sum of the circle before it kept.
        if (small) {
            circle = next;
            converged = true;
            break;
        }
        Evaluation nextE = evaluate(points, next);
        if (!(nextE.cost < e.cost)) {
            break;
        }
        circle = next;
        e = nextE;
    }
    if (firm && converged) {
        const Eigen::Matrix3d perPoint = e.jtj / points.size();
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> curvature;
        curvature.computeDirect(perPoint, Eigen::EigenvaluesOnly);
        *firm = curvature.eigenvalues().minCoeff() > kFirmCurvature &&
                e.cost < kFirmError * kFirmError * circle.r * circle.r * points.size();
    }
    if (!(circle.r > 0) || circle.r > kLargestRadius * spread) {
        return std::nullopt;
    }
    CircleFit fit;
    fit.centre = {circle.x, circle.y};
    fit.radius = circle.r;
    fit.relativeError = std::sqrt(e.cost / points.size()) / circle.r;
    return fit;
}

} // namespace

void CircleSums::change(PlanePoint p, double sign) {
    const double x = p.x - origin.x;
    const double y = p.y - origin.y;
    const double xx = x * x, xy = x * y, yy = y * y;
    n += sign;
    sx += sign * x;
    sy += sign * y;
    sxx += sign * xx;
    sxy += sign * xy;
    syy += sign * yy;
    sxxx += sign * xx * x;
    sxxy += sign * xx * y;
    sxyy += sign * x * yy;
    syyy += sign * yy * y;
    largestSquare = std::max(largestSquare, xx + yy);
}

std::optional<CircleFit> fitCircle(std::span<const PlanePoint> points) {
    if (points.size() < 3) {
        return std::nullopt;
    }
    const Runs runs{points, {}};
    const std::optional<Start> start = algebraicCircle(sumsAboutMean(runs));
    if (!start) {
        return std::nullopt;
    }
    return refine(runs, start->circle, start->spread);
}

void SlidingCircleFit::clear() {
    sums_ = CircleSums{};
    last_.reset();
    changedSinceFit_ = 0;
}

void SlidingCircleFit::add(PlanePoint p) {
    if (sums_.n == 0) {
        // Near the points to come.
        sums_ = CircleSums{};
        sums_.origin = p;
    }
    sums_.add(p);
    ++changedSinceFit_;
}

void SlidingCircleFit::remove(PlanePoint p) {
    sums_.remove(p);
    ++changedSinceFit_;
}

std::optional<CircleFit> SlidingCircleFit::fit(std::span<const PlanePoint> older,
                                               std::span<const PlanePoint> newer) {
    const Runs runs{older, newer};
    std::optional<CircleFit> fit;
    bool firm = false;
    // From the last circle while the points are mostly those it was fitted
    // to and fixed it firmly: a step or two then finds the new one.
    if (last_ && lastFirm_ && 4 * static_cast<double>(changedSinceFit_) <= runs.size() &&
        !sumsWornOut(sums_)) {
        if (const std::optional<Start> start = algebraicCircle(sums_)) {
            fit = refine(runs, {last_->centre.x, last_->centre.y, last_->radius}, start->spread,
                         &firm);
        }
    }
    // Points that fix a circle poorly (a short arc, a cloud) may lead a
    // refinement anywhere from a start a little off: then the fit of the
    // points held, step for step, from sums taken anew.
    if (!firm) {
        fit.reset();
        if (runs.size() >= 3) {
            sums_ = sumsAboutMean(runs);
            if (const std::optional<Start> start = algebraicCircle(sums_)) {
                fit = refine(runs, start->circle, start->spread, &firm);
            }
        }
    }
    last_ = fit;
    lastFirm_ = firm;
    changedSinceFit_ = 0;
    return fit;
}

} // namespace compass
