#include "sim/turntable.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace compass::sim {

namespace {

constexpr int kFullTurn = 36000;   // hundredths
constexpr int kQuarterTurn = 9000; // the cardinal headings lie on its multiples
constexpr double kHorizontalField = 0.25;
constexpr double kVerticalField = 0.40;
constexpr double kFieldCountsPerUnit = 65536.0 / 5.0;
constexpr double kTiltCountsPerDegree = 3141.59 / 180.0;

// Clamped before the cast, so a field beyond the range sticks at its limit instead of wrapping
// round.
std::int16_t counts(double value) {
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0)));
}

} // namespace

Turntable::Turntable(double degreesPerSecond, HardIronOffset hardIron, SoftIronMatrix softIron,
                     double tumbleSeconds)
    : degreesPerSecond_(std::max(0.0, degreesPerSecond)), hardIron_(hardIron), softIron_(softIron),
      tumbleSeconds_(std::max(0.0, tumbleSeconds)) {}

double Turntable::fieldStrength() {
    return std::hypot(kHorizontalField, kVerticalField);
}

double Turntable::flatPolarAngle() {
    return std::atan2(kHorizontalField, kVerticalField);
}

ModuleSample Turntable::next(double fps) {
    ModuleSample reading;
    reading.headingHundredths = static_cast<std::uint16_t>(heading_);

    const double turn = 2 * std::numbers::pi;
    const double theta = heading_ / 100.0 * turn / 360.0;
    // The earth's field as the module sees it: flat, the horizontal part
    // turning with the heading; tumbled, its angle from +Z sweeping.
    double horizontal = kHorizontalField;
    double vertical = kVerticalField;
    double polar = flatPolarAngle();
    if (tumbleSeconds_ > 0) {
        const double phase = std::fmod(seconds_ / tumbleSeconds_, 1.0);
        polar = std::numbers::pi * (phase < 0.5 ? 2 * phase : 2 - 2 * phase);
        horizontal = fieldStrength() * std::sin(polar);
        vertical = fieldStrength() * std::cos(polar);
    }
    const double earth[3] = {horizontal * std::cos(theta), -horizontal * std::sin(theta), vertical};
    const double own[3] = {hardIron_.x, hardIron_.y, hardIron_.z};
    std::int16_t* const field[3] = {&reading.fieldX, &reading.fieldY, &reading.fieldZ};
    for (int r = 0; r < 3; ++r) {
        double value = own[r];
        for (int c = 0; c < 3; ++c) {
            value += softIron_.m[r][c] * earth[c];
        }
        *field[r] = counts(value * kFieldCountsPerUnit);
    }
    // Tumbled, the tilt follows the field's angle from where it lies flat.
    const double tumbleTilt = (polar - flatPolarAngle()) * 180 / std::numbers::pi;
    reading.tiltX =
        counts((3.0 * std::sin(turn * seconds_ / 20.0) + tumbleTilt) * kTiltCountsPerDegree);
    reading.tiltY = counts(2.0 * std::cos(turn * seconds_ / 15.0) * kTiltCountsPerDegree);
    reading.temperature =
        static_cast<std::int8_t>(25 + std::lround(std::sin(turn * seconds_ / 300.0)));

    const double frameSeconds = fps > 0 ? 1.0 / fps : 1.0;
    seconds_ += frameSeconds;
    if (degreesPerSecond_ > 0) {
        const int step =
            std::max(1, static_cast<int>(std::lround(degreesPerSecond_ * 100.0 * frameSeconds)));
        int next = heading_ + std::min(step, kQuarterTurn);
        // Stop on the cardinal heading rather than step over it.
        const int nextCardinal = (heading_ / kQuarterTurn + 1) * kQuarterTurn;
        next = std::min(next, nextCardinal);
        heading_ = next % kFullTurn;
    }
    return reading;
}

} // namespace compass::sim
