/*
 * Checks the telemetry decoder against frames built by hand, without using the encoder, so an
 * offset error shared by both would still show. Most tests set a few bytes, let a helper add the
 * checksum and compare the decoded fields with known values. Others cover the checksum itself, the
 * bytes that serve two fields at once, and the bytes the decoder ignores. The final test feeds
 * random frames from a fixed seed and checks acceptance, value ranges and the detection of single
 * flipped bits.
 */
#include "console_common/bytes.h"
#include "protocol25/telemetry.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <random>
#include <utility>

namespace compass {
namespace {

using Frame = std::array<std::uint8_t, kTelemetryFrameLength>;

// Has to be called again after any change to bytes 0 to 23, or decode rejects the frame before
// reading a field. Byte 24 is not part of its own sum.
void fixChecksum(Frame& frame) {
    frame[24] = xor8(std::span(frame).first(24));
}

// A frame with the given bytes set, the rest zero, and a good checksum.
Frame frameWith(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    // Starting from zeros matters: several tests expect the fields they did not set to decode to
    // 0.
    Frame frame{};
    for (const auto& [at, value] : bytes) {
        frame[at] = value;
    }
    fixChecksum(frame);
    return frame;
}

// A rejected frame marks the test as failed but still yields a default reading, so the caller's
// remaining checks run without touching an empty optional.
TelemetryReading decoded(const Frame& frame) {
    const auto reading = decode(frame);
    EXPECT_TRUE(reading.has_value());
    return reading.value_or(TelemetryReading{});
}

TEST(TelemetryChecksum, AllZeroFrameIsAcceptedOnlyWithZeroChecksum) {
    // The XOR of 24 zero bytes is 0, so the untouched last byte already matches.
    Frame frame{};
    EXPECT_TRUE(decode(frame).has_value());
    const std::uint8_t wrongSums[] = {0x01, 0x80, 0xFF};
    for (const std::uint8_t wrong : wrongSums) {
        frame[24] = wrong;
        EXPECT_FALSE(decode(frame).has_value()) << int(wrong);
    }
}

TEST(TelemetryChecksum, NoStartByteOrAddressFilter) {
    // Any address and any first byte are accepted once the checksum holds.
    const auto reading = decoded(frameWith({{0, 0x5A}, {3, 0xEE}}));
    EXPECT_EQ(reading.address, 0xEE);
}

struct TiltCase {
    std::uint8_t hi, lo;
    double degrees; // exact: raw divided by 3141.59 first, then times 180
};

TEST(TelemetryDecode, TiltsAreSignedThousandthsOfARadian) {
    // The bytes are high first and two's complement: 0x8000 is -32768, and -32768 / 3141.59 * 180
    // is about -1877.47. The comparison is exact, so doing the multiplication first could fail it
    // in the last bit.
    const TiltCase cases[] = {
        {0x00, 0x00, 0.0},
        {0xFF, 0xFF, -0.05729582790879777},
        {0x80, 0x00, -1877.4696889154852},
        {0x7F, 0xFF, 1877.4123930875767},
    };
    for (const auto& c : cases) {
        // Only one tilt is set per frame and the other must stay 0, which exposes swapped or
        // overlapping offsets.
        const auto x = decoded(frameWith({{9, c.hi}, {10, c.lo}}));
        EXPECT_EQ(x.tiltX, c.degrees) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(x.tiltY, 0.0);
        const auto y = decoded(frameWith({{11, c.hi}, {12, c.lo}}));
        EXPECT_EQ(y.tiltY, c.degrees) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(y.tiltX, 0.0);
    }
}

struct FieldCase {
    std::uint8_t hi, lo;
    double value;
};

TEST(TelemetryDecode, FieldsMapTheSigned16BitRangeToPlusMinus2_5) {
    // The value is raw / 65536 * 5: 0x0800 is 2048 and gives 0.15625. The lower end reaches -2.5
    // exactly, while the upper end stays one step below 2.5.
    const FieldCase cases[] = {
        {0x08, 0x00, 0.15625},
        {0x80, 0x00, -2.5},
        {0x7F, 0xFF, 32767.0 / 65536.0 * 5.0},
        {0xFF, 0xFF, -5.0 / 65536.0},
    };
    for (const auto& c : cases) {
        const auto x = decoded(frameWith({{13, c.hi}, {14, c.lo}}));
        const auto y = decoded(frameWith({{15, c.hi}, {16, c.lo}}));
        const auto z = decoded(frameWith({{17, c.hi}, {18, c.lo}}));
        EXPECT_EQ(x.fieldX, c.value) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(y.fieldY, c.value) << int(c.hi) << ' ' << int(c.lo);
        EXPECT_EQ(z.fieldZ, c.value) << int(c.hi) << ' ' << int(c.lo);
        // Each frame also checks one neighbouring axis for 0, so a value read from the wrong pair
        // of bytes is noticed.
        EXPECT_EQ(x.fieldY, 0.0);
        EXPECT_EQ(y.fieldZ, 0.0);
        EXPECT_EQ(z.fieldX, 0.0);
    }
}

struct HeadingCase {
    std::uint16_t raw; // hundredths of a degree
    std::int16_t tenths;
    double degrees;
};

TEST(TelemetryDecode, HeadingIsRoundedToTenthsHalfToEven) {
    // 25 stays at 2 and 35 goes to 4, both even. Headings are not wrapped at a full turn: 35995
    // gives 3600, not 0, and the largest raw value 65535 gives 6554, which still fits the signed
    // 16-bit field.
    const HeadingCase cases[] = {
        {0, 0, 0.0},          {24, 2, 0.2},         {25, 2, 0.2},         {26, 3, 0.3},
        {35, 4, 0.4},         {8985, 898, 89.8},    {8995, 900, 90.0},    {35994, 3599, 359.9},
        {35995, 3600, 360.0}, {36005, 3600, 360.0}, {36006, 3601, 360.1}, {65535, 6554, 655.4},
    };
    for (const auto& c : cases) {
        const auto reading = decoded(frameWith({{21, static_cast<std::uint8_t>(c.raw >> 8)},
                                                {22, static_cast<std::uint8_t>(c.raw & 0xFF)}}));
        EXPECT_EQ(reading.headingTenths, c.tenths) << c.raw;
        EXPECT_DOUBLE_EQ(reading.heading, c.degrees) << c.raw;
        // Exact on purpose of the comparison above being tolerant: the heading must be the very
        // quotient of the rounded tenths.
        EXPECT_EQ(reading.heading, reading.headingTenths / 10.0) << c.raw;
    }
}

TEST(TelemetryDecode, TemperatureIsASignedByte) {
    // Bytes from 0x80 up stand for the value less 256, so 0xFD is 253 - 256 = -3.
    const std::pair<std::uint8_t, int> cases[] = {{0x00, 0},    {0x19, 25}, {0x7F, 127},
                                                  {0x80, -128}, {0xFD, -3}, {0xFF, -1}};
    for (const auto& [byte, degrees] : cases) {
        EXPECT_EQ(decoded(frameWith({{23, byte}})).temperature, degrees) << int(byte);
    }
}

TEST(TelemetryDecode, OverlappingFieldsOfBytes2To8) {
    // All the bytes differ, so a wrong offset or byte order changes the result. Byte 3 is seen
    // twice, as the address and as the low half of the frame count.
    const auto reading = decoded(frameWith(
        {{1, 0x11}, {2, 0x12}, {3, 0x34}, {4, 0x56}, {5, 0x78}, {6, 0x9A}, {7, 0xBC}, {8, 0xDE}}));
    EXPECT_EQ(reading.status, 0x11);
    EXPECT_EQ(reading.calFrameCount, 0x1234);
    EXPECT_EQ(reading.address, 0x34);
    EXPECT_EQ(reading.calScore, 0x5678);
    EXPECT_EQ(reading.captureX, 0x789A);
    EXPECT_EQ(reading.captureY, 0xBCDE);
}

TEST(TelemetryDecode, UnreadBytesChangeNothing) {
    Frame base{};
    for (int i = 0; i < 24; ++i) {
        // Consecutive values differ by 17 and are cut to a byte, so the 24 bytes are all different
        // and a field read from another place would not match by chance.
        base[i] = static_cast<std::uint8_t>(17 * i + 3);
    }
    fixChecksum(base);
    const auto reference = decoded(base);
    for (const int unread : {0, 19, 20}) {
        Frame changed = base;
        changed[unread] ^= 0xFF;
        // Without this the changed byte would break the sum, and the test would see a rejection
        // instead of an unchanged reading.
        fixChecksum(changed);
        const auto reading = decoded(changed);
        EXPECT_EQ(reading.address, reference.address);
        EXPECT_EQ(reading.status, reference.status);
        EXPECT_EQ(reading.tiltX, reference.tiltX);
        EXPECT_EQ(reading.tiltY, reference.tiltY);
        EXPECT_EQ(reading.fieldX, reference.fieldX);
        EXPECT_EQ(reading.fieldY, reference.fieldY);
        EXPECT_EQ(reading.fieldZ, reference.fieldZ);
        EXPECT_EQ(reading.headingTenths, reference.headingTenths);
        EXPECT_EQ(reading.temperature, reference.temperature);
        EXPECT_EQ(reading.calFrameCount, reference.calFrameCount);
        EXPECT_EQ(reading.calScore, reference.calScore);
        EXPECT_EQ(reading.captureX, reference.captureX);
        EXPECT_EQ(reading.captureY, reference.captureY);
    }
}

TEST(TelemetryAddress, SoftIronDoneFrameCarriesTheSampleCountNotAnAddress) {
    // Bytes 2 and 3 form 0x012C = 300, and bytes 4 and 5 form 0x0057 = 87. The address field then
    // merely repeats the low byte of the count, 0x2C.
    const auto done = decoded(frameWith({{1, 171}, {2, 0x01}, {3, 0x2C}, {4, 0x00}, {5, 0x57}}));
    EXPECT_EQ(done.calFrameCount, 300);
    EXPECT_EQ(done.calScore, 87);
    EXPECT_EQ(done.address, 0x2C);       // decoded like every field ...
    EXPECT_FALSE(done.carriesAddress()); // ... but not to be taken as the module's address

    // Includes 170 and 172, the direct neighbours of 171, so a range test in place of an equality
    // would fail.
    const std::uint8_t others[] = {0, 170, 172, 173, 209, 255};
    for (const std::uint8_t status : others) {
        const auto other = decoded(frameWith({{1, status}, {3, 0x2C}}));
        EXPECT_TRUE(other.carriesAddress()) << int(status);
        EXPECT_EQ(other.address, 0x2C);
    }
}

// Every 25-byte buffer decodes to a defined result: a good checksum gives a
// reading within the ranges of the frame's fields, anything else is rejected.
TEST(TelemetryDecode, EveryBufferDecodes) {
    std::mt19937 random(20240517);
    std::uniform_int_distribution<int> byteValue(0, 255);
    std::uniform_int_distribution<int> position(0, kTelemetryFrameLength - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    for (int round = 0; round < 20000; ++round) {
        Frame frame;
        for (auto& b : frame) {
            b = static_cast<std::uint8_t>(byteValue(random));
        }
        // A random last byte matches about once in 256 frames, so 20000 rounds meet both outcomes,
        // though mostly rejection.
        const bool goodChecksum = frame[24] == xor8(std::span(frame).first(24));
        EXPECT_EQ(decode(frame).has_value(), goodChecksum);

        // Forces a good sum so that the range checks below run in every round, not just in the
        // rare matching ones.
        fixChecksum(frame);
        const auto reading = decode(frame);
        ASSERT_TRUE(reading.has_value());
        // The tilt limits lie just outside the extremes of about -1877.4697 and 1877.4124, leaving
        // room for rounding.
        EXPECT_GE(reading->tiltX, -1877.47);
        EXPECT_LE(reading->tiltX, 1877.42);
        EXPECT_GE(reading->fieldZ, -2.5);
        EXPECT_LT(reading->fieldZ, 2.5);
        EXPECT_GE(reading->headingTenths, 0);
        EXPECT_LE(reading->headingTenths, 6554);
        EXPECT_GE(reading->temperature, -128);
        EXPECT_LE(reading->temperature, 127);

        // One flipped bit anywhere, the checksum included, is always caught.
        frame[position(random)] ^= static_cast<std::uint8_t>(1u << bit(random));
        // The flip alters one bit of either the computed XOR or the stored sum, never of both, so
        // the two cannot agree.
        EXPECT_FALSE(decode(frame).has_value());
    }
}

} // namespace
} // namespace compass
