#pragma once

#include "calibration_view/ellipsoid_fit.h"
#include "calibration_view/field_point.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace compass {

// The sphere of directions in kRegions regions of equal area: a cap at each
// pole and rings between them, each ring cut into cells of equal longitude,
// as many as its area holds (the zonal partition of Leopardi). A region is
// then about 20 degrees across, which is as finely as a hand aims a module
// and what keeps an ellipsoid fit firm; 300 well spread points (3 in each)
// cover it, a quarter of a minute's tumble at 20 frames a second.
class SpherePartition {
public:
    static constexpr int kRegions = 100;

    // One cap or ring: the heights (the z of a unit direction) it lies
    // between, its first region's number and how many regions it has.
    struct Zone {
        double top = 0;
        double bottom = 0;
        int first = 0;
        int cells = 0;
    };

    SpherePartition();

    // The region of a direction (of any length but zero), counted from the
    // +Z pole down and, in a ring, anticlockwise from +X seen from +Z.
    // None for a zero or non-finite one.
    std::optional<int> regionOf(const FieldPoint& direction) const;
    const std::vector<Zone>& zones() const { return zones_; }

private:
    std::vector<Zone> zones_; // from +Z down
};

// The regions covered by the corrected field directions of the points
// around an ellipsoid fit; covered once it holds kPointsToCover points.
struct SphereCoverage {
    static constexpr int kPointsToCover = 3;

    std::array<int, SpherePartition::kRegions> points{};

    bool covered(int region) const { return points[region] >= kPointsToCover; }
    int coveredCount() const;
};

SphereCoverage sphereCoverage(const SpherePartition& partition, const EllipsoidFit& fit,
                              std::span<const FieldPoint> older,
                              std::span<const FieldPoint> newer = {});

} // namespace compass
