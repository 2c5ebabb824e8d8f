#pragma once

#include "protocol/protocol_description.h"
#include "trend_view/channel_statistics.h"
#include "trend_view/trend_view.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace compass::testing {

// A frame of compass-sim's --sent log that went out whole: its bytes, decoded.
using SentFrame = std::pair<ByteBuffer, CommonReading>;

inline std::vector<SentFrame> sentFrames(const std::filesystem::path& log,
                                         const ProtocolDescription& protocol) {
    std::vector<SentFrame> frames;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t bar = line.find(" | ");
        if (bar == std::string::npos || line.substr(bar + 3) != "whole") {
            continue;
        }
        std::istringstream hex(line.substr(0, bar));
        ByteBuffer bytes;
        for (std::string b; hex >> b;) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(b, nullptr, 16)));
        }
        const CheckedRead read = acceptRead(protocol, bytes);
        if (const auto* decoded = std::get_if<DecodedFrame>(&read)) {
            frames.emplace_back(bytes, decoded->common);
        }
    }
    return frames;
}

// The readings of the frames the view holds, each found among those sent in
// the simulator's order (a loaded machine may merge two frames into a read
// the console rejects, so some sent may be missing); fails the test when the
// view holds a frame that was not sent.
inline std::vector<CommonReading> heldReadings(const TrendView& view,
                                               const std::vector<SentFrame>& sent) {
    std::vector<CommonReading> matched;
    auto next = sent.begin();
    for (const TrendSample& sample : view.samples()) {
        const ByteBuffer bytes(sample.bytes.begin(), sample.bytes.begin() + sample.length);
        next = std::find_if(next, sent.end(),
                            [&](const SentFrame& frame) { return frame.first == bytes; });
        if (next == sent.end()) {
            ADD_FAILURE() << "frame " << matched.size() << " held was not sent";
            return {};
        }
        matched.push_back(next->second);
        ++next;
    }
    return matched;
}

// The figures of the span shown against the readings sent, when the span
// holds every frame of the view: the heading's mean taken round the circle,
// the X field's mean, least and greatest, and the count.
inline void expectFiguresOf(const TrendView& view, const std::vector<CommonReading>& held) {
    ASSERT_FALSE(held.empty());
    double sines = 0, cosines = 0, fieldSum = 0;
    double fieldLeast = held.front().fieldX, fieldMost = held.front().fieldX;
    for (const CommonReading& r : held) {
        sines += std::sin(r.heading * std::numbers::pi / 180);
        cosines += std::cos(r.heading * std::numbers::pi / 180);
        fieldSum += r.fieldX;
        fieldLeast = std::min(fieldLeast, r.fieldX);
        fieldMost = std::max(fieldMost, r.fieldX);
    }
    const auto shown = view.statistics(view.shownRange());
    EXPECT_EQ(shown[0].count, held.size());
    const double headingMean = std::atan2(sines, cosines) * 180 / std::numbers::pi;
    EXPECT_LT(std::abs(turnDegrees(shown[0].mean, headingMean)), 1e-6);
    const auto& field = shown[static_cast<std::size_t>(TrendChannel::FieldX)];
    EXPECT_NEAR(field.mean, fieldSum / static_cast<double>(held.size()), 1e-9);
    EXPECT_EQ(field.minimum, fieldLeast);
    EXPECT_EQ(field.maximum, fieldMost);
}

} // namespace compass::testing
