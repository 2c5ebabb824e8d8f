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

// The sector of a point at (dx, dy) from the centre; -1 on the centre,
// which gives no direction.
int sectorOf(double dx, double dy) {
    if (dx == 0 && dy == 0) {
        return -1;
    }
    // Turned by whole quadrants into the first one, 0 to 90 degrees with 90
    // left out; the +X and +Y axes begin their quadrants.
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
    return quadrant * kSectorsPerQuadrant + sector;
}

// The directions of the sectors' edges, anticlockwise from +X.
struct Edge {
    double cos = 0, sin = 0;
};
const std::array<Edge, SectorCoverage::kSectors> kEdges = [] {
    std::array<Edge, SectorCoverage::kSectors> e{};
    for (std::size_t k = 0; k < e.size(); ++k) {
        const double a = static_cast<double>(k) * 2 * std::numbers::pi / SectorCoverage::kSectors;
        e[k] = {std::cos(a), std::sin(a)};
    }
    return e;
}();

// Of a sliding count's margin around the edges, over the radius: a point
// within it of an edge is counted each time. The kept sectors hold while the
// centre stays within half of it, the other half left to rounding.
constexpr double kMargin = 0.005;

} // namespace

int SectorCoverage::coveredCount() const {
    return static_cast<int>(
        std::count_if(points.begin(), points.end(), [](int n) { return n >= kPointsToCover; }));
}

void SectorCoverage::add(std::span<const PlanePoint> more, PlanePoint centre) {
    for (const PlanePoint& p : more) {
        if (const int sector = sectorOf(p.x - centre.x, p.y - centre.y); sector >= 0) {
            ++points[sector];
        }
    }
}

SectorCoverage sectorCoverage(std::span<const PlanePoint> points, PlanePoint centre) {
    SectorCoverage coverage;
    coverage.add(points, centre);
    return coverage;
}

void SlidingSectorCount::clear() {
    sectors_.clear();
    kept_.fill(0);
    near_ = 0;
    keptCentre_.reset();
}

void SlidingSectorCount::add() {
    sectors_.push_back(kNew);
}

void SlidingSectorCount::remove() {
    const std::int8_t sector = sectors_.front();
    sectors_.pop_front();
    if (sector >= 0) {
        --kept_[sector];
    } else if (sector == kNear) {
        --near_;
    }
}

// A sector is a wedge narrower than a half turn: the points at least the
// margin inside both its edges stay in it while the centre moves by less.
void SlidingSectorCount::keep(std::int8_t& sector, PlanePoint p) {
    const double dx = p.x - keptCentre_->x;
    const double dy = p.y - keptCentre_->y;
    const int s = sectorOf(dx, dy);
    if (s >= 0) {
        const Edge& from = kEdges[s];
        const Edge& to = kEdges[(s + 1) % SectorCoverage::kSectors];
        if (from.cos * dy - from.sin * dx >= margin_ && to.sin * dx - to.cos * dy >= margin_) {
            sector = static_cast<std::int8_t>(s);
            ++kept_[s];
            return;
        }
    }
    sector = kNear;
    ++near_;
}

SectorCoverage SlidingSectorCount::count(std::span<const PlanePoint> older,
                                         std::span<const PlanePoint> newer, PlanePoint centre,
                                         double radius) {
    const std::size_t n = older.size() + newer.size();
    if (sectors_.size() != n) {
        // Not the points added and removed: counted anew.
        sectors_.assign(n, kNew);
        keptCentre_.reset();
    }
    const bool moved =
        !keptCentre_ ||
        std::hypot(centre.x - keptCentre_->x, centre.y - keptCentre_->y) >= margin_ / 2 ||
        4 * near_ > n;
    if (moved) {
        keptCentre_ = centre;
        margin_ = kMargin * radius;
        kept_.fill(0);
        near_ = 0;
        std::fill(sectors_.begin(), sectors_.end(), kNew);
    }
    SectorCoverage coverage;
    auto sector = sectors_.begin();
    const auto each = [&](std::span<const PlanePoint> run) {
        for (const PlanePoint& p : run) {
            if (*sector == kNew) {
                keep(*sector, p);
            }
            if (*sector == kNear) {
                if (const int s = sectorOf(p.x - centre.x, p.y - centre.y); s >= 0) {
                    ++coverage.points[s];
                }
            }
            ++sector;
        }
    };
    each(older);
    each(newer);
    for (int s = 0; s < SectorCoverage::kSectors; ++s) {
        coverage.points[s] += kept_[s];
    }
    return coverage;
}

} // namespace compass
