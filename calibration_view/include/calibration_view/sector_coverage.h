#pragma once

#include "calibration_view/circle_fit.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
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

// The sectors of a window that slides over a stream, around a centre that
// moves a little from one count to the next. Each point's sector is kept
// from where the centre was when it was first counted; only the points near
// an edge of their sector, which a small move of the centre can carry over
// it, are counted anew each time, and all of them once the centre moved
// further. The counts are those sectorCoverage gives.
class SlidingSectorCount {
public:
    void clear();
    // A point came; it is counted at the next count.
    void add();
    // The oldest point went.
    void remove();
    // The points held, oldest first, in the two runs a ring holds them in,
    // around `centre` of a circle of `radius`.
    SectorCoverage count(std::span<const PlanePoint> older, std::span<const PlanePoint> newer,
                         PlanePoint centre, double radius);

private:
    static constexpr std::int8_t kNew = -2;  // not yet counted
    static constexpr std::int8_t kNear = -1; // near an edge: counted each time
    void keep(std::int8_t& sector, PlanePoint p);

    std::deque<std::int8_t> sectors_; // of each point, oldest first, or kNew, kNear
    std::array<int, SectorCoverage::kSectors> kept_{}; // the kept points by sector
    std::size_t near_ = 0;
    std::optional<PlanePoint> keptCentre_;
    double margin_ = 0;
};

} // namespace compass
