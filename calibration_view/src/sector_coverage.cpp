#include "calibration_view/sector_coverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace compass {

int SectorCoverage::coveredCount() const {
    return static_cast<int>(
        std::count_if(points.begin(), points.end(), [](int n) { return n >= kPointsToCover; }));
}

SectorCoverage sectorCoverage(std::span<const PlanePoint> points, PlanePoint centre) {
    SectorCoverage coverage;
    constexpr double kSectorRadians = 2 * std::numbers::pi / SectorCoverage::kSectors;
    for (const PlanePoint& p : points) {
        const double dx = p.x - centre.x;
        const double dy = p.y - centre.y;
        if (dx == 0 && dy == 0) {
            continue; // on the centre: no direction
        }
        double angle = std::atan2(dy, dx);
        if (angle < 0) {
            angle += 2 * std::numbers::pi;
        }
        const int sector = std::min(SectorCoverage::kSectors - 1,
                                    static_cast<int>(std::floor(angle / kSectorRadians)));
        ++coverage.points[sector];
    }
    return coverage;
}

} // namespace compass
