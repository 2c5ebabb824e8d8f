/*
 * Pins down the legacy decode byte by byte, and the set of command bytes. Most decode tests set
 * just the bytes of one field in a zeroed frame and compare the result with values worked out by
 * hand, the ends of the raw range included. A random test then shows that results stay in range
 * and that the unread bytes have no influence, and the last test tries all 256 command bytes.
 */
#include "protocol20/legacy_protocol.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace compass {
namespace {

using Frame = std::array<std::uint8_t, kLegacyFrameLength>;

// Positions must lie in 0 to 19, as the index is not checked. Bytes not listed are zero, so the
// other fields decode to 0, which the tests use to catch a field read from the wrong offset.
Frame frameWith(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    Frame frame{};
    for (const auto& [at, value] : bytes) {
        frame[at] = value;
    }
    return frame;
}

// The two bytes of a word in wire order, high byte first, and the value they must decode to.
struct RawCase {
    std::uint8_t hi, lo;
    double value;
};

// EXPECT_EQ compares doubles exactly, so changing the order of the operations in tiltDegrees can
// fail this test in the last bit.
TEST(LegacyDecode, TiltsAreSignedThousandthsOfARadian) {
    // Exact doubles of raw / 3141.59 * 180, division first.
    const RawCase cases[] = {
        {0x00, 0x00, 0.0},
        {0xFF, 0xFF, -0.05729582790879777},
        {0x80, 0x00, -1877.4696889154852},
        {0x7F, 0xFF, 1877.4123930875767},
    };
    for (const auto& c : cases) {
        const auto r = decodeLegacyFrame(frameWith({{6, c.hi}, {7, c.lo}}));
        EXPECT_EQ(r.tiltR, c.value) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(r.tiltP, 0.0);
        const auto p = decodeLegacyFrame(frameWith({{8, c.hi}, {9, c.lo}}));
        EXPECT_EQ(p.tiltP, c.value) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(p.tiltR, 0.0);
    }
}

// 0x0800 is 2048 counts, and 2048 / 65536 * 5 = 0.15625. The range is lopsided: 0x8000 gives
// exactly -2.5, 0x7FFF stays one count short of 2.5.
TEST(LegacyDecode, FieldsMapTheSigned16BitRangeToPlusMinus2_5) {
    const RawCase cases[] = {
        {0x08, 0x00, 0.15625},
        {0x80, 0x00, -2.5},
        {0xFF, 0xFF, -5.0 / 65536.0},
        {0x7F, 0xFF, 32767.0 / 65536.0 * 5.0},
    };
    for (const auto& c : cases) {
        const auto x = decodeLegacyFrame(frameWith({{10, c.hi}, {11, c.lo}}));
        const auto y = decodeLegacyFrame(frameWith({{12, c.hi}, {13, c.lo}}));
        const auto z = decodeLegacyFrame(frameWith({{14, c.hi}, {15, c.lo}}));
        EXPECT_EQ(x.fieldX, c.value) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(y.fieldY, c.value) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(z.fieldZ, c.value) << int(c.hi) << ' ' << int(c.lo);
        // Each axis is checked against a neighbour, so a word that leaks into the next field shows
        // up.
        EXPECT_EQ(x.fieldY, 0.0);
        EXPECT_EQ(y.fieldZ, 0.0);
        EXPECT_EQ(z.fieldX, 0.0);
    }
}

struct HeadingCase {
    std::uint8_t hi, lo;
    std::uint16_t hundredths;
    double tenths;
    double degrees;
};

// 0x232D is 35 * 256 + 45 = 9005 hundredths, so 900.5 tenths and 90.05 degrees. The cases from
// 36000 up show that decoding neither clamps nor wraps a heading beyond a full turn.
TEST(LegacyDecode, HeadingKeepsItsHundredths) {
    const HeadingCase cases[] = {
        {0x00, 0x00, 0, 0.0, 0.0},           {0x23, 0x2D, 9005, 900.5, 90.05},
        {0x23, 0x23, 8995, 899.5, 89.95},    {0x11, 0xAD, 4525, 452.5, 45.25},
        {0x8C, 0xA0, 36000, 3600.0, 360.0},  {0x8C, 0xA1, 36001, 3600.1, 360.01},
        {0xFF, 0xFF, 65535, 6553.5, 655.35},
    };
    for (const auto& c : cases) {
        const auto reading = decodeLegacyFrame(frameWith({{16, c.hi}, {17, c.lo}}));
        EXPECT_EQ(reading.headingHundredths, c.hundredths);
        EXPECT_DOUBLE_EQ(reading.headingTenths, c.tenths) << c.hundredths;
        EXPECT_DOUBLE_EQ(reading.heading, c.degrees) << c.hundredths;
    }
}

TEST(LegacyDecode, TemperatureIsASignedByte) {
    const std::pair<std::uint8_t, std::int16_t> cases[] = {
        {0xFF, -1}, {0x80, -128}, {0x7F, 127}, {0x19, 25}, {0x00, 0}};
    for (const auto& [byte, degrees] : cases) {
        EXPECT_EQ(decodeLegacyFrame(frameWith({{18, byte}})).temperature, degrees) << int(byte);
    }
}

// Every 20 bytes decode; bytes 0 to 5 and 19 never reach the reading.
TEST(LegacyDecode, EveryBufferDecodesAndUnreadBytesChangeNothing) {
    // A fixed seed, so that a failing round comes up again on the next run.
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> byteValue(0, 255);
    for (int round = 0; round < 5000; ++round) {
        Frame frame;
        for (auto& b : frame) {
            b = static_cast<std::uint8_t>(byteValue(random));
        }
        const auto reading = decodeLegacyFrame(frame);
        // The bounds are the ends of the raw range, rounded outward: -32768 counts give about
        // -1877.4697 and 32767 about 1877.4124.
        EXPECT_GE(reading.tiltR, -1877.47);
        EXPECT_LE(reading.tiltP, 1877.42);
        EXPECT_GE(reading.fieldY, -2.5);
        EXPECT_LT(reading.fieldY, 2.5);
        EXPECT_LE(reading.heading, 655.35);
        EXPECT_GE(reading.temperature, -128);
        EXPECT_LE(reading.temperature, 127);

        Frame changed = frame;
        // The positions the decoder does not read. A new byte may happen to equal the old one,
        // which does no harm over 5000 rounds.
        for (const int unread : {0, 1, 2, 3, 4, 5, 19}) {
            changed[unread] = static_cast<std::uint8_t>(byteValue(random));
        }
        const auto again = decodeLegacyFrame(changed);
        EXPECT_EQ(again.tiltR, reading.tiltR);
        EXPECT_EQ(again.tiltP, reading.tiltP);
        EXPECT_EQ(again.fieldX, reading.fieldX);
        EXPECT_EQ(again.fieldY, reading.fieldY);
        EXPECT_EQ(again.fieldZ, reading.fieldZ);
        // The tenths and the degrees derive from this count alone, so they need no comparison of
        // their own.
        EXPECT_EQ(again.headingHundredths, reading.headingHundredths);
        EXPECT_EQ(again.temperature, reading.temperature);
    }
}

TEST(LegacyCommands, TheCommandBytesOfTheModule) {
    // Written out from the module's command list, independent of the table.
    const std::set<int> commands{0x01, 0x02, 0x03, 0x04, 0x05, 0xA2, 0xA4, 0xA5,
                                 0xD0, 0xD1, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5,
                                 0xE8, 0xF5, 0xF6, 0xF7, 0xF8, 0xFA, 0xFB, 0xFC};
    // An int counter, since a std::uint8_t would wrap from 255 to 0 and the loop would not end.
    // Trying every byte catches an extra entry in the table as well as a missing one.
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(isLegacyCommand(static_cast<std::uint8_t>(byte)), commands.contains(byte))
            << byte;
    }
}

} // namespace
} // namespace compass
