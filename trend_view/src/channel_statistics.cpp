/*
 * Sums up a channel's values as a count, mean, deviation and ends, on a line or around the circle.
 * Linear values take one pass, and two part results merge as if their values had come in one row.
 * Angles take two: the sines and cosines give the mean, then the turns from that mean give the
 * deviation and the ends, so the mean must be complete before a spread is built on it.
 */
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
    // The difference is taken before the mean moves and multiplied by what is left of it after,
    // which keeps squares_ the sum of squared distances from the current mean: for 1 then 2, 1 *
    // 0.5 = 0.5.
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
    squares_ += delta * (value - mean_);
}

void LinearStatistics::merge(const LinearStatistics& other) {
    if (other.count_ == 0) {
        return;
    }
    if (count_ == 0) {
        *this = other;
        return;
    }
    const double n = static_cast<double>(count_ + other.count_);
    const double delta = other.mean_ - mean_;
    mean_ += delta * static_cast<double>(other.count_) / n;
    // The last term is for the distance between the two means, and needs count_ as it was before
    // the merge. {1, 2} with {3, 4}: 0.5 + 0.5 + 2 * 2 * 2 * 2 / 4 = 5.
    squares_ += other.squares_ +
                delta * delta * static_cast<double>(count_) * static_cast<double>(other.count_) / n;
    minimum_ = std::min(minimum_, other.minimum_);
    maximum_ = std::max(maximum_, other.maximum_);
    count_ += other.count_;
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

void CircularMean::add(std::size_t count, double sines, double cosines) {
    count_ += count;
    sines_ += sines;
    cosines_ += cosines;
}

double CircularMean::mean() const {
    if (count_ == 0) {
        return 0;
    }
    // The direction of the summed vectors needs no division by the count. atan2 gives -180 to 180,
    // hence the wrap.
    return wrapDegrees(std::atan2(sines_, cosines_) / kRadians);
}

void CircularSpread::add(double degrees) {
    // Ends are compared as signed turns: around a mean of 0, 350 is -10 and 10 is +10, so 350 is
    // the least.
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

bool CircularSpread::add(const TurnSummary& angles) {
    if (angles.count == 0) {
        return true;
    }
    // Each angle's turn from this mean is its turn from its own mean and
    // the turn between the means, while that stays within half a turn.
    const double between = turnDegrees(mean_, angles.mean);
    const double least = angles.leastTurn + between;
    const double greatest = angles.greatestTurn + between;
    // A refused summary changes nothing here, so the caller can still add its angles one by one. A
    // turn of 30 shifted by 160 would read 190 where the real turn is -170.
    if (!(least > -180.0 && greatest < 180.0)) {
        return false;
    }
    const auto n = static_cast<double>(angles.count);
    // The sum of (turn + between) squared, multiplied out. The middle term stays because turns
    // around a circular mean need not sum to zero.
    squares_ += angles.squares + 2 * between * angles.turns + n * between * between;
    if (count_ == 0) {
        leastTurn_ = least;
        greatestTurn_ = greatest;
    } else {
        leastTurn_ = std::min(leastTurn_, least);
        greatestTurn_ = std::max(greatestTurn_, greatest);
    }
    count_ += angles.count;
    return true;
}

ChannelStatistics CircularSpread::result() const {
    if (count_ == 0) {
        return {};
    }
    // Around 0 the minimum can be the larger number, as 350 with a maximum of 10.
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

TurnSummary turnSummary(double mean, std::span<const double> degrees) {
    TurnSummary summary;
    summary.mean = mean;
    for (const double a : degrees) {
        const double turn = turnDegrees(summary.mean, a);
        summary.leastTurn = summary.count == 0 ? turn : std::min(summary.leastTurn, turn);
        summary.greatestTurn = summary.count == 0 ? turn : std::max(summary.greatestTurn, turn);
        ++summary.count;
        summary.turns += turn;
        summary.squares += turn * turn;
    }
    return summary;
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
    // From 350 to 10 the difference is -340, which becomes a turn of 20.
    double turn = std::fmod(to - from, 360.0);
    if (turn > 180.0) {
        turn -= 360.0;
    } else if (turn < -180.0) {
        turn += 360.0;
    }
    return turn;
}

} // namespace compass
