#include "calibration_view/sector_coverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace compass {

namespace {

constexpr int kSectorsPerQuadrant = SectorCoverage::kSectors / 4;

// The tangents of the sector edges inside a quadrant (10, 20, ... 80 degrees):
// a point's sector is found by comparisons, without an angle.
const std::array<double, kSectorsPerQuadrant - 1> kEdgeTangents = [] {
    std::array<double, kSectorsPerQuadrant - 1> t{};
    for (std::size_t k = 0; k < t.size(); ++k) {
        t[k] =
            std::tan(static_cast<double>(k + 1) * 2 * std::numbers::pi / SectorCoverage::kSectors);
    }
    return t;
}();

} // namespace

int SectorCoverage::coveredCount() const {
    return static_cast<int>(
        std::count_if(points.begin(), points.end(), [](int n) { return n >= kPointsToCover; }));
}

void SectorCoverage::add(std::span<const PlanePoint> more, PlanePoint centre) {
    for (const PlanePoint& p : more) {
        const double dx = p.x - centre.x;
        const double dy = p.y - centre.y;
        if (dx == 0 && dy == 0) {
            continue; // on the centre: no direction
        }
        // Turned by whole quadrants into the first one, 0 to 90 degrees
        // with 90 left out; the +X and +Y axes begin their quadrants.
        int quadrant = 0;
        double u = dx, v = dy;
        if (dx <= 0 && dy > 0) {
            quadrant = 1;
            u = dy;
            v = -dx;
        } else if (dx < 0 && dy <= 0) {
            quadrant = 2;
            u = -dx;
            v = -dy;
        } else if (dx >= 0 && dy < 0) {
            quadrant = 3;
            u = -dy;
            v = dx;
        }
        int sector = 0;
        while (sector < kSectorsPerQuadrant - 1 && v >= kEdgeTangents[sector] * u) {
            ++sector;
        }
        ++points[quadrant * kSectorsPerQuadrant + sector];
    }
}

SectorCoverage sectorCoverage(std::span<const PlanePoint> points, PlanePoint centre) {
    SectorCoverage coverage;
    coverage.add(points, centre);
    return coverage;
}

} // namespace compass
