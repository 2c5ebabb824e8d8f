#pragma once

#include "protocol25/command_code.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace compass {

inline constexpr int kLegacyFrameLength = 20;

struct LegacyReading {
    double tiltR = 0;
    double tiltP = 0;
    double fieldX = 0;
    double fieldY = 0;
    double fieldZ = 0;
    std::uint16_t headingHundredths = 0;
    double headingTenths = 0; // not rounded: 9005 gives 900.5
    double heading = 0;
    std::int16_t temperature = 0;
};

// Every 20 bytes decode; there is no checksum.
LegacyReading decodeLegacyFrame(std::span<const std::uint8_t, kLegacyFrameLength> frame);

// One command button of the compass20 window.
struct LegacyButton {
    std::string_view name;    // the control's name, "Command1"
    std::string_view caption; // "速度1"
    std::string_view tooltip; // empty when none
    CommandCode code;
    bool enabled;             // the disabled ones stay so for the whole run
    bool restartsPoll;        // Command110, Command111, Command21 re-enable Timer3
};

std::span<const LegacyButton> legacyButtons();

} // namespace compass
