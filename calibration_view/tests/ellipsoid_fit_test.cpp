/*
 * Checks the ellipsoid fit and the sphere's regions against made-up readings whose answer is
 * known. directions() gives even unit vectors, Iron distorts them, and fitEllipsoid must get
 * Iron's numbers back, or give nothing for points that are too few, too flat or on another
 * quadric. The later tests take SpherePartition by itself, then count corrected directions in its
 * regions, using a fit to the same Iron's points. The random seeds are fixed, so a failure can be
 * repeated.
 */
#include "calibration_view/ellipsoid_fit.h"
#include "calibration_view/sphere_coverage.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace compass {
namespace {

// Directions spread evenly over the sphere (a Fibonacci spiral), those
// `keep` takes.
template <typename Keep> std::vector<FieldPoint> directions(int count, Keep keep) {
    // `count` is the number before `keep` has its say: of 4000 directions, those with z > 0 are
    // 2000.
    std::vector<FieldPoint> out;
    // The golden angle, about 137.5 degrees from one direction to the next, so that neighbouring
    // heights do not line up in longitude.
    const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i) {
        // The middles of `count` slices of equal height, which on a sphere have equal area. For 4
        // they are 0.75, 0.25, -0.25 and -0.75; the poles are never reached, so r stays above 0.
        const double z = 1 - (2 * i + 1.0) / count;
        const double r = std::sqrt(1 - z * z);
        const FieldPoint d{r * std::cos(golden * i), r * std::sin(golden * i), z};
        if (keep(d)) {
            out.push_back(d);
        }
    }
    return out;
}

std::vector<FieldPoint> allRound(int count) {
    return directions(count, [](const FieldPoint&) { return true; });
}

// A module's iron: p = centre + matrix * (strength * d), with noise of
// `noise` field units on each axis.
struct Iron {
    FieldPoint centre{0.1, -0.05, 0.2};
    // Must stay symmetric: turning the sphere before the matrix acts leaves the same ellipsoid, so
    // points alone cannot tell the matrix from its rotated forms. The test compares term by term
    // with the fit's symmetric one.
    Matrix3 matrix{{{1.10, 0.06, -0.03}, {0.06, 0.92, 0.04}, {-0.03, 0.04, 1.02}}};
    double strength = 0.47;

    std::vector<FieldPoint> measure(const std::vector<FieldPoint>& dirs, double noise,
                                    unsigned seed = 7) const {
        // Made anew at each call, so the same directions, noise and seed give the same points.
        std::mt19937 random(seed);
        std::normal_distribution<double> jitter(0, noise);
        std::vector<FieldPoint> out;
        for (const FieldPoint& d : dirs) {
            const double u[3] = {d.x * strength, d.y * strength, d.z * strength};
            double p[3] = {centre.x, centre.y, centre.z};
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    p[r] += matrix[r][c] * u[c];
                }
                // Added after the matrix, so the noise has the same spread on each axis of the
                // reading. At 0 nothing is drawn and the points are exact to rounding.
                if (noise > 0) {
                    p[r] += jitter(random);
                }
            }
            out.push_back({p[0], p[1], p[2]});
        }
        return out;
    }

    // Expanded along the top row; about 1.0258 for the matrix above.
    double determinant() const {
        const Matrix3& m = matrix;
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
};

struct RecoverCase {
    const char* name;
    std::vector<FieldPoint> dirs;
    double noise;
    double tolerance; // on the centre, the matrix's terms and the strength
};

TEST(FitEllipsoid, FindsTheOffsetTheMatrixAndTheField) {
    const Iron iron;
    // Dividing by the cube root of the determinant, about 1.0085, leaves a matrix of determinant
    // 1. The field takes the factor instead: 0.47 becomes about 0.474.
    const double scale = std::cbrt(iron.determinant());
    const RecoverCase cases[] = {
        {"all round, exact", allRound(500), 0, 1e-9},
        {"all round, 0.5 % noise", allRound(2000), 0.0025, 3e-3},
        {"the upper half only, 0.5 % noise",
         directions(4000, [](const FieldPoint& d) { return d.z > 0; }), 0.0025, 1e-2},
        {"the half towards +X only, exact",
         directions(1000, [](const FieldPoint& d) { return d.x > 0; }), 0, 1e-9},
    };
    for (const RecoverCase& c : cases) {
        const std::vector<FieldPoint> points = iron.measure(c.dirs, c.noise);
        const std::optional<EllipsoidFit> fit = fitEllipsoid(points);
        ASSERT_TRUE(fit.has_value()) << c.name;
        EXPECT_NEAR(fit->centre.x, iron.centre.x, c.tolerance) << c.name;
        EXPECT_NEAR(fit->centre.y, iron.centre.y, c.tolerance) << c.name;
        EXPECT_NEAR(fit->centre.z, iron.centre.z, c.tolerance) << c.name;
        // The matrix is known up to its scale, which goes into the field.
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(fit->softIron[r][k], iron.matrix[r][k] / scale, c.tolerance)
                    << c.name << " at " << r << "," << k;
                EXPECT_DOUBLE_EQ(fit->softIron[r][k], fit->softIron[k][r]) << c.name;
            }
        }
        EXPECT_NEAR(fit->fieldStrength, iron.strength * scale, c.tolerance) << c.name;
        EXPECT_NEAR(fit->radius, iron.strength * scale, c.tolerance) << c.name;
        // The corrected points lie on the sphere to within the noise.
        const double noiseShare = c.noise / (iron.strength * scale);
        // With noise 0.0025 the share is 0.0025 / 0.474, about 0.0053, so the error must lie
        // between about 0.0026 and 0.0079. Exact points are allowed only the 1e-9, and have no
        // lower bound, as their error may be 0.
        EXPECT_LT(fit->relativeError, 1e-9 + 1.5 * noiseShare) << c.name;
        if (c.noise > 0) {
            EXPECT_GT(fit->relativeError, 0.5 * noiseShare) << c.name;
        }
        // The correction undoes the matrix.
        const FieldPoint u = corrected(*fit, points.front());
        EXPECT_NEAR(std::hypot(u.x, u.y, u.z), fit->radius, 3 * c.noise + 1e-9) << c.name;
    }
}

TEST(FitEllipsoid, TheTwoRunsOfARingFitAsOne) {
    const std::vector<FieldPoint> points = Iron{}.measure(allRound(300), 0.002);
    const std::span<const FieldPoint> all(points);
    const std::optional<EllipsoidFit> whole = fitEllipsoid(all);
    // The same points in the same order, cut into 120 and 180, as a ring buffer that has wrapped
    // round hands them over.
    const std::optional<EllipsoidFit> split = fitEllipsoid(all.first(120), all.subspan(120));
    ASSERT_TRUE(whole && split);
    EXPECT_NEAR(whole->centre.x, split->centre.x, 1e-12);
    EXPECT_NEAR(whole->relativeError, split->relativeError, 1e-12);
}

TEST(FitEllipsoid, PointsThatFixNoEllipsoidGiveNone) {
    const Iron iron;
    std::vector<FieldPoint> flat; // the module turned flat: a circle, tilted a little
    std::vector<FieldPoint> rocking;
    std::vector<FieldPoint> line;
    for (int i = 0; i < 360; ++i) {
        const double a = i * std::numbers::pi / 180;
        // Here z = 0.4 + (x - 0.1) / 3, so the points lie in one slanted plane and no axis of the
        // field is constant.
        flat.push_back(
            {0.1 + 0.3 * std::cos(a), -0.05 + 0.3 * std::sin(a), 0.4 + 0.1 * std::cos(a)});
        // Rocking by 2 degrees as it turns: still too flat to fit a third axis by.
        rocking.push_back({0.1 + 0.3 * std::cos(a), -0.05 + 0.3 * std::sin(a),
                           0.4 + 0.3 * std::sin(2 * std::numbers::pi / 180) * std::sin(7 * a)});
        line.push_back({0.01 * i, -0.02 * i, 0.5});
    }
    // Plenty by number, so it is the lack of spread that has to be noticed.
    const std::vector<FieldPoint> onePoint(400, FieldPoint{0.1, 0.2, 0.3});
    // A general quadric has nine free coefficients, so eight points leave it open even when they
    // are exact and lie all round.
    const std::vector<FieldPoint> eight = iron.measure(allRound(8), 0);
    const struct {
        const char* name;
        const std::vector<FieldPoint>& points;
    } cases[] = {
        {"all in one plane", flat}, {"rocking by 2 degrees", rocking},
        {"on one line", line},      {"all one point", onePoint},
        {"8 points", eight},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(fitEllipsoid(c.points).has_value()) << c.name;
    }
    EXPECT_FALSE(fitEllipsoid({}).has_value());
    // Near 0 for points in one plane, and far above it for points all round; the empty second run
    // adds nothing.
    EXPECT_NEAR(flatness(flat, {}), 0, 1e-6);
    EXPECT_NEAR(flatness(iron.measure(allRound(500), 0), {}), 0.82, 0.1);
}

// A quadric through the points that is no ellipsoid (a hyperboloid) is not
// taken for one.
TEST(FitEllipsoid, AHyperboloidIsNoEllipsoid) {
    std::vector<FieldPoint> points;
    for (int i = 0; i < 40; ++i) {
        for (int k = -5; k <= 5; ++k) {
            const double a = i * std::numbers::pi / 20;
            const double h = 0.1 * k;
            // This makes x² + y² - z² = 0.09, a hyperboloid of one sheet. The 440 points reach
            // 0.58 across and 0.5 up and down, so they are neither few nor flat.
            const double r = std::sqrt(0.09 + h * h);
            points.push_back({r * std::cos(a), r * std::sin(a), h});
        }
    }
    EXPECT_FALSE(fitEllipsoid(points).has_value());
}

TEST(SpherePartition, HasRegionsOfEqualAreaFromPoleToPole) {
    const SpherePartition partition;
    const auto& zones = partition.zones();
    ASSERT_GE(zones.size(), 3u);
    EXPECT_DOUBLE_EQ(zones.front().top, 1);
    EXPECT_DOUBLE_EQ(zones.back().bottom, -1);
    EXPECT_EQ(zones.front().cells, 1);
    EXPECT_EQ(zones.back().cells, 1);
    // Counts the regions above the current zone. Each zone must start at that number, so the
    // regions are numbered from 0 without gaps or overlaps.
    int next = 0;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        EXPECT_EQ(zones[i].first, next);
        next += zones[i].cells;
        // A zone's area is 2 pi times its height; a region's 4 pi / N.
        EXPECT_NEAR(zones[i].top - zones[i].bottom,
                    2.0 * zones[i].cells / SpherePartition::kRegions, 1e-12);
        if (i > 0) {
            EXPECT_DOUBLE_EQ(zones[i].top, zones[i - 1].bottom);
        }
    }
    EXPECT_EQ(next, SpherePartition::kRegions);

    // Directions drawn evenly over the sphere fall evenly into the regions.
    std::mt19937 random(3);
    // Three independent normal values point evenly in all directions, since their joint density
    // depends only on the distance from the origin. The lengths vary, which regionOf has to
    // accept.
    std::normal_distribution<double> normal;
    std::array<int, SpherePartition::kRegions> hits{};
    constexpr int kDraws = 200000;
    for (int i = 0; i < kDraws; ++i) {
        const std::optional<int> r =
            partition.regionOf({normal(random), normal(random), normal(random)});
        ASSERT_TRUE(r.has_value());
        ++hits[*r];
    }
    for (int r = 0; r < SpherePartition::kRegions; ++r) {
        // The allowance is 200 draws either way.
        EXPECT_NEAR(hits[r], kDraws / SpherePartition::kRegions, 0.1 * kDraws / 100) << r;
    }
}

TEST(SpherePartition, NamesTheRegionOfADirection) {
    const SpherePartition partition;
    const auto& zones = partition.zones();
    EXPECT_EQ(partition.regionOf({0, 0, 1}), 0);
    // Only the direction counts, not the length; a zero vector or one with a NaN has no direction
    // and so no region.
    EXPECT_EQ(partition.regionOf({0, 0, -0.3}), SpherePartition::kRegions - 1);
    EXPECT_EQ(partition.regionOf({0, 0, 0}), std::nullopt);
    EXPECT_EQ(partition.regionOf({std::nan(""), 0, 1}), std::nullopt);
    // On the equator: the ring holding height 0, its first cell at +X and
    // the next anticlockwise.
    const auto ring = std::find_if(zones.begin(), zones.end(),
                                   [](const auto& z) { return z.top > 0 && z.bottom <= 0; });
    ASSERT_NE(ring, zones.end());
    // Just either side of +X: a hair anticlockwise is the ring's first cell, a hair clockwise
    // wraps round to its last.
    EXPECT_EQ(partition.regionOf({1, 1e-9, 0}), ring->first);
    EXPECT_EQ(partition.regionOf({1, -1e-9, 0}), ring->first + ring->cells - 1);
    // One and a half cells round is the middle of the second cell, clear of rounding at its edges:
    // with 20 cells of 18 degrees, 27 degrees lies between 18 and 36.
    const double a = 2 * std::numbers::pi / ring->cells * 1.5;
    EXPECT_EQ(partition.regionOf({2 * std::cos(a), 2 * std::sin(a), 0}), ring->first + 1);
}

TEST(SphereCoverage, CountsTheCorrectedDirectionsAroundTheFit) {
    const Iron iron;
    const SpherePartition partition;
    const std::vector<FieldPoint> whole = iron.measure(allRound(1500), 0.001);
    const std::optional<EllipsoidFit> fit = fitEllipsoid(whole);
    ASSERT_TRUE(fit.has_value());
    EXPECT_EQ(sphereCoverage(partition, *fit, whole).coveredCount(), SpherePartition::kRegions);

    // Only the upper half turned: the lower regions stay empty.
    const std::vector<FieldPoint> upper =
        iron.measure(directions(3000, [](const FieldPoint& d) { return d.z > 0.05; }), 0);
    // Uses the fit to the whole sphere, so only the coverage differs from the check above.
    const SphereCoverage half = sphereCoverage(partition, *fit, upper);
    EXPECT_EQ(half.points[SpherePartition::kRegions - 1], 0);
    EXPECT_GT(half.points[0], 0);
    EXPECT_GE(half.coveredCount(), 40);
    EXPECT_LE(half.coveredCount(), 55);

    // A region needs three points.
    SphereCoverage two;
    two.points[5] = 2;
    two.points[6] = 3;
    EXPECT_FALSE(two.covered(5));
    EXPECT_TRUE(two.covered(6));
    // Also shows that the counts not set here start at 0.
    EXPECT_EQ(two.coveredCount(), 1);
}

} // namespace
} // namespace compass
