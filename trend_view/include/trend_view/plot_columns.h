#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace compass {

struct PlotPoint {
    double seconds = 0;
    double value = 0;
    friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

// A channel's frames as a plot of them draws them: in columns of `width`
// seconds (a pixel of the plot), each kept as the least and the greatest of
// its frames. A spike inside a column still shows, and a plot of minutes
// at 85 frames a second draws a few points a pixel instead of every frame,
// taking each new frame once instead of going over the span at every draw.
class PlotColumns {
public:
    explicit PlotColumns(double width);

    double width() const { return width_; }
    // Frames in the order they came, no earlier than the last one.
    void add(double seconds, double value);
    // The columns that end before `seconds` go.
    void dropBefore(double seconds);
    // For each column, oldest first, its least and greatest frame in the
    // order they came (one point when they are the same frame).
    std::vector<PlotPoint> points() const;

private:
    struct Column {
        std::int64_t number = 0; // its start over the width
        PlotPoint least;
        PlotPoint greatest;
    };

    double width_;
    std::deque<Column> columns_;
};

} // namespace compass
