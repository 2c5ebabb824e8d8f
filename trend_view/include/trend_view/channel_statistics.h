#pragma once

#include <cstddef>
#include <span>

namespace compass {

// What the trend view says of one channel over the span shown.
struct ChannelStatistics {
    std::size_t count = 0;
    double mean = 0;
    double deviation = 0; // the standard deviation about the mean
    double minimum = 0;
    double maximum = 0;
};

// Values on a line, added one at a time (Welford's update, which keeps a
// small spread exact beside a large mean).
class LinearStatistics {
public:
    void add(double value);
    // As if `other`'s values had been added one by one here (Chan's update).
    void merge(const LinearStatistics& other);
    ChannelStatistics result() const;

private:
    std::size_t count_ = 0;
    double mean_ = 0;
    double squares_ = 0; // the summed squared deviations from the running mean
    double minimum_ = 0;
    double maximum_ = 0;
};

// Angles in degrees taken around the circle, in two passes over them. The
// mean is the direction of the summed unit vectors, so that 359.9 and 0.1
// average to 0.0; the deviation is the root mean square of each angle's
// shortest turn from that mean; the least and the greatest are the ends of
// the arc the angles cover on either side of the mean (359.9 the least, 0.1
// the greatest). All in 0 to 360.
class CircularMean {
public:
    // An angle by its sine and cosine, which a caller that holds them works
    // out once.
    void add(double sine, double cosine);
    // Angles whose sines and cosines are summed.
    void add(std::size_t count, double sines, double cosines);
    double mean() const; // 0 when no angle was added
    std::size_t count() const { return count_; }

private:
    std::size_t count_ = 0;
    double sines_ = 0;
    double cosines_ = 0;
};

// Some angles as turns from their own circular mean, summed: enough for
// their spread from another mean without going over them again.
struct TurnSummary {
    std::size_t count = 0;
    double mean = 0;
    double turns = 0;   // summed
    double squares = 0; // summed
    double leastTurn = 0;
    double greatestTurn = 0;
};
// The angles' turns from `mean`, which is to be their circular mean.
TurnSummary turnSummary(double mean, std::span<const double> degrees);

class CircularSpread {
public:
    explicit CircularSpread(double mean) : mean_(mean) {}
    void add(double degrees);
    // The summed angles, unless one of them is half a turn or more from
    // this mean, where a turn would wrap round: false, and nothing is
    // added; the caller adds them one by one.
    bool add(const TurnSummary& angles);
    ChannelStatistics result() const;

private:
    double mean_;
    std::size_t count_ = 0;
    double squares_ = 0;
    double leastTurn_ = 0;
    double greatestTurn_ = 0;
};

// Both passes over a list of angles.
ChannelStatistics circularStatistics(std::span<const double> degrees);

// An angle in 0 to 360.
double wrapDegrees(double degrees);
// The shortest turn from `from` to `to`, in -180 to 180.
double turnDegrees(double from, double to);

} // namespace compass
