/*
 * Thins a channel's points for a plot: time is cut into columns of equal width, and each keeps its
 * lowest and highest point, so that peaks survive.
 */
#include "trend_view/plot_columns.h"

#include <cmath>

namespace compass {

PlotColumns::PlotColumns(double width) : width_(width > 0 ? width : 1) {}

void PlotColumns::add(double seconds, double value) {
    // At a width of 0.5, second 1.2 is in column 2, from 1.0 to 1.5.
    const auto number = static_cast<std::int64_t>(std::floor(seconds / width_));
    const PlotPoint point{seconds, value};
    if (columns_.empty() || columns_.back().number < number) {
        columns_.push_back({number, point, point});
        return;
    }
    // Of equal values the first stays, so that a flat column is one point.
    Column& column = columns_.back();
    if (value < column.least.value) {
        column.least = point;
    }
    if (value > column.greatest.value) {
        column.greatest = point;
    }
}

void PlotColumns::dropBefore(double seconds) {
    // A column goes once its right edge is past, so one cut by the limit stays whole.
    while (!columns_.empty() &&
           static_cast<double>(columns_.front().number + 1) * width_ < seconds) {
        columns_.pop_front();
    }
}

std::vector<PlotPoint> PlotColumns::points() const {
    std::vector<PlotPoint> out;
    out.reserve(columns_.size() * 2);
    for (const Column& c : columns_) {
        // Put in time order, so the line does not run backwards.
        const bool leastFirst = c.least.seconds <= c.greatest.seconds;
        out.push_back(leastFirst ? c.least : c.greatest);
        if (!(c.least == c.greatest)) {
            out.push_back(leastFirst ? c.greatest : c.least);
        }
    }
    return out;
}

} // namespace compass
