#include "calibration_view/sphere_coverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace compass {

SpherePartition::SpherePartition() {
    constexpr double pi = std::numbers::pi;
    constexpr double n = kRegions;
    // A region's area and the side of a square of it; a cap is one region.
    const double area = 4 * pi / n;
    const double cap = std::acos(1 - 2 / n);
    const double side = std::sqrt(area);
    const int rings = std::max(1, static_cast<int>(std::lround((pi - 2 * cap) / side)));
    const double ringAngle = (pi - 2 * cap) / rings;
    // Each ring takes the whole number of regions nearest its share of the
    // area, the rounding carried on to the next so that they add up.
    std::vector<int> cells;
    double carry = 0;
    for (int i = 0; i < rings; ++i) {
        const double from = cap + i * ringAngle;
        const double share = 2 * pi * (std::cos(from) - std::cos(from + ringAngle)) / area;
        const int whole = static_cast<int>(std::lround(share + carry));
        carry += share - whole;
        cells.push_back(whole);
    }
    // The heights follow the counts, so that every region has the same area
    // exactly: the zone above a height z has the area 2 pi (1 - z).
    int before = 0;
    const auto height = [&](int regionsAbove) { return 1 - 2 * regionsAbove / n; };
    zones_.push_back({1, height(1), 0, 1});
    before = 1;
    for (const int c : cells) {
        zones_.push_back({height(before), height(before + c), before, c});
        before += c;
    }
    zones_.push_back({height(before), -1, before, 1});
}

std::optional<int> SpherePartition::regionOf(const FieldPoint& d) const {
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0) || !std::isfinite(length)) {
        return std::nullopt;
    }
    const double z = d.z / length;
    // From the pole down, the first zone the height is not below.
    auto zone =
        std::find_if(zones_.begin(), zones_.end(), [&](const Zone& zn) { return z >= zn.bottom; });
    if (zone == zones_.end()) {
        zone = zones_.end() - 1;
    }
    if (zone->cells == 1) {
        return zone->first;
    }
    double longitude = std::atan2(d.y, d.x);
    if (longitude < 0) {
        longitude += 2 * std::numbers::pi;
    }
    const int cell = std::min(zone->cells - 1,
                              static_cast<int>(longitude / (2 * std::numbers::pi) * zone->cells));
    return zone->first + cell;
}

int SphereCoverage::coveredCount() const {
    int n = 0;
    for (int r = 0; r < SpherePartition::kRegions; ++r) {
        n += covered(r);
    }
    return n;
}

SphereCoverage sphereCoverage(const SpherePartition& partition, const EllipsoidFit& fit,
                              std::span<const FieldPoint> older,
                              std::span<const FieldPoint> newer) {
    SphereCoverage coverage;
    for (const std::span<const FieldPoint> run : {older, newer}) {
        for (const FieldPoint& p : run) {
            if (const std::optional<int> region = partition.regionOf(corrected(fit, p))) {
                ++coverage.points[*region];
            }
        }
    }
    return coverage;
}

} // namespace compass
