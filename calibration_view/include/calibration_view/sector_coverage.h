#pragma once

#include "calibration_view/circle_fit.h"

#include <array>
#include <span>

namespace compass {

// The turn around a fitted centre in 36 sectors of 10 degrees, counted
// anticlockwise from the +X axis; a sector is covered once it holds
// kPointsToCover points.
struct SectorCoverage {
    static constexpr int kSectors = 36;
    static constexpr int kPointsToCover = 3;

    std::array<int, kSectors> points{};

    bool covered(int sector) const { return points[sector] >= kPointsToCover; }
    int coveredCount() const;
    // Counts the points into their sectors around `centre`.
    void add(std::span<const PlanePoint> more, PlanePoint centre);
};

SectorCoverage sectorCoverage(std::span<const PlanePoint> points, PlanePoint centre);

} // namespace compass
