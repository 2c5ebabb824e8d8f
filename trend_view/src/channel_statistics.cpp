#include "trend_view/channel_statistics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace compass {

namespace {

constexpr double kRadians = std::numbers::pi / 180;

} // namespace

void LinearStatistics::add(double value) {
    ++count_;
    if (count_ == 1) {
        minimum_ = maximum_ = value;
    } else {
        minimum_ = std::min(minimum_, value);
        maximum_ = std::max(maximum_, value);
    }
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
    squares_ += delta * (value - mean_);
}

ChannelStatistics LinearStatistics::result() const {
    if (count_ == 0) {
        return {};
    }
    return {count_, mean_, std::sqrt(std::max(0.0, squares_ / static_cast<double>(count_))),
            minimum_, maximum_};
}

void CircularMean::add(double sine, double cosine) {
    ++count_;
    sines_ += sine;
    cosines_ += cosine;
}

double CircularMean::mean() const {
    if (count_ == 0) {
        return 0;
    }
    return wrapDegrees(std::atan2(sines_, cosines_) / kRadians);
}

void CircularSpread::add(double degrees) {
    const double turn = turnDegrees(mean_, degrees);
    ++count_;
    squares_ += turn * turn;
    if (count_ == 1) {
        leastTurn_ = greatestTurn_ = turn;
    } else {
        leastTurn_ = std::min(leastTurn_, turn);
        greatestTurn_ = std::max(greatestTurn_, turn);
    }
}

ChannelStatistics CircularSpread::result() const {
    if (count_ == 0) {
        return {};
    }
    return {count_, mean_, std::sqrt(squares_ / static_cast<double>(count_)),
            wrapDegrees(mean_ + leastTurn_), wrapDegrees(mean_ + greatestTurn_)};
}

ChannelStatistics circularStatistics(std::span<const double> degrees) {
    CircularMean mean;
    for (const double a : degrees) {
        mean.add(std::sin(a * kRadians), std::cos(a * kRadians));
    }
    CircularSpread spread(mean.mean());
    for (const double a : degrees) {
        spread.add(a);
    }
    return spread.result();
}

double wrapDegrees(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0) {
        wrapped += 360.0;
    }
    // -1e-17 wraps to 360 after the addition; the circle has one 0.
    return wrapped >= 360.0 ? 0.0 : wrapped;
}

double turnDegrees(double from, double to) {
    double turn = std::fmod(to - from, 360.0);
    if (turn > 180.0) {
        turn -= 360.0;
    } else if (turn < -180.0) {
        turn += 360.0;
    }
    return turn;
}

} // namespace compass
