#include "console_common/heading_dial.h"
#include "protocol20/legacy_protocol.h"
#include "protocol25/telemetry.h"
#include "sim/module.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace compass::sim {
namespace {

using namespace std::chrono_literals;

std::optional<TelemetryReading> decoded(const ByteBuffer& frame) {
    EXPECT_EQ(frame.size(), 25u);
    return decode(std::span<const std::uint8_t, 25>(frame.data(), 25));
}

// What a line says after the hex bytes.
std::string verdict(const std::string& line) {
    // A line without a bar comes back whole, so an unexpected format shows up in the failed
    // comparison. The 3 skips the space, the bar and the second space.
    const auto bar = line.find(" | ");
    return bar == std::string::npos ? line : line.substr(bar + 3);
}

// A fresh module for each test: address 1, 10 frames a second, a line that carries at most 27, and
// a turntable turning 6 degrees a second.
class Module25Test : public ::testing::Test {
protected:
    // Hands over one complete command and returns the verdict of its only report line. The time
    // counts from the clock's epoch and matters just where a test measures how long a calibration
    // ran.
    std::string send(const ByteBuffer& bytes, Clock::duration at = {}) {
        const auto lines = module_.receive(bytes, Clock::time_point{} + at);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string. With no line at all the empty string makes the caller's
        // comparison fail.
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? std::string() : verdict(lines.front());
    }
    // Takes a frame from the module to read its status, so a call also advances the output: after
    // SingleOutput it would use up the one frame.
    std::uint8_t frameStatus() { return decoded(module_.nextFrame())->status; }

    Module25 module_{1, 10, 27, 6};
};

TEST_F(Module25Test, AnswersOnlyGoodFramesToItsAddress) {
    struct Case {
        ByteBuffer bytes;
        const char* verdict;
    };
    // The frame is AA AA 04 01 A2 A7, and its last byte is the sum 04 + 01 + A2. Flipping the
    // lowest bit makes it A6, which the verdict names beside the A7 it worked out.
    ByteBuffer badSum = encodeCommandFrame(1, 0xA2);
    badSum.back() ^= 0x01;
    // All cases go to the same module one after another, so a rejected frame must leave nothing
    // behind that spoils the next. The bad length byte has to stay last, since a byte of it
    // remains in the module.
    const Case cases[] = {
        {encodeCommandFrame(1, 0xA5), "ok SetZeroHeading"},
        {encodeCommandFrame(2, 0xA5), "rejected: address 2, this module answers to 1"},
        {badSum, "rejected: checksum A6, the bytes give A7"},
        {encodeCommandFrame(1, 99), "rejected: unknown command code 99"},
        {encodeCommandFrame(1, 214), "rejected: unknown command code 214"},
        {{0xAA, 0xAA, 0x05, 0x01, 0xFE, 0x02, 0xF8},
         "rejected: address write without the FF marker"},
        {{0xAA, 0xAA, 0x09, 0x01}, "rejected: length byte 9 fits no frame"},
    };
    for (const Case& c : cases) {
        const auto lines = module_.receive(c.bytes, {});
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(verdict(lines.front()), c.verdict) << lines.front();
    }
    // The bad length is rejected as soon as it is seen, which leaves the 01 after it as the
    // possible start of something new. It is reported once the line falls quiet.
    EXPECT_EQ(module_.lineQuiet().size(), 1u) << "the byte after the bad length byte";
}

TEST_F(Module25Test, ReportLineShowsTheBytesInHex) {
    const auto lines = module_.receive(encodeCommandFrame(1, 0xA2), {});
    ASSERT_EQ(lines.size(), 1u);
    // The whole line is compared here, hex bytes included; the other tests mostly look at the
    // verdict after the bar.
    EXPECT_EQ(lines[0], "AA AA 04 01 A2 A7 | ok SingleOutput: one frame, then none until "
                        "ContinuousOutput");
}

TEST_F(Module25Test, FramesArriveInPiecesOrTogether) {
    const ByteBuffer first = encodeCommandFrame(1, 0x01);
    std::vector<std::string> lines;
    // Six calls with one byte each must give one line in total. The module keeps the bytes between
    // calls and reports when the sixth completes the frame.
    for (std::uint8_t byte : first) {
        const auto got = module_.receive(ByteBuffer{byte}, {});
        lines.insert(lines.end(), got.begin(), got.end());
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(verdict(lines[0]), "ok Rate1: 1 frame a second");

    // Two stray bytes, then two whole frames in a single call. The stray bytes get a line of their
    // own, and the search for AA AA picks up the first frame right behind them, so three lines
    // come back in the order of the bytes.
    ByteBuffer both = {0x01, 0x02};
    const ByteBuffer second = encodeCommandFrame(1, 0x05);
    both.insert(both.end(), second.begin(), second.end());
    both.insert(both.end(), first.begin(), first.end());
    lines = module_.receive(both, {});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "01 02 | rejected: no frame start (AA AA)");
    EXPECT_EQ(verdict(lines[1]), "ok Rate5: 20 frames a second");
    EXPECT_EQ(verdict(lines[2]), "ok Rate1: 1 frame a second");

    // The length byte 04 announces 6 bytes in all, counting the two AA before it and itself. After
    // four of them there is nothing to report yet, and only lineQuiet gives the rest up, reports
    // it and empties the buffer.
    EXPECT_TRUE(module_.receive(ByteBuffer{0xAA, 0xAA, 0x04, 0x01}, {}).empty());
    EXPECT_TRUE(module_.holdsPartialCommand());
    lines = module_.lineQuiet();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "AA AA 04 01 | rejected: incomplete, 4 of 6 bytes");
    EXPECT_FALSE(module_.holdsPartialCommand());
}

TEST_F(Module25Test, RatesAreLimitedToWhatTheLineCarries) {
    // The limit applies from the start: 10 frames a second are asked for and 3.5 are given. Rate3
    // asks for 5 and is cut to 3.5 as well, with both numbers in the report, while Rate2 lies
    // below the limit and is taken as it is.
    Module25 slow(1, 10, 3.5, 6);
    EXPECT_DOUBLE_EQ(slow.fps(), 3.5);
    const auto lines = slow.receive(encodeCommandFrame(1, 0x03), {});
    EXPECT_EQ(verdict(lines.at(0)),
              "ok Rate3: 3.5 frames a second (5 asked; the line carries no more)");
    slow.receive(encodeCommandFrame(1, 0x02), {});
    EXPECT_DOUBLE_EQ(slow.fps(), 2);
}

TEST_F(Module25Test, SingleAndContinuousOutput) {
    EXPECT_TRUE(module_.wantsFrame());
    // SingleOutput does not stop the output by itself. One frame stays wanted until nextFrame
    // takes it, and only then does wantsFrame turn false. ContinuousOutput brings back the rate
    // that was set before, here 10.
    send(encodeCommandFrame(1, 0xA2));
    EXPECT_TRUE(module_.wantsFrame());
    module_.nextFrame();
    EXPECT_FALSE(module_.wantsFrame()) << "one frame only";
    EXPECT_EQ(send(encodeCommandFrame(1, 0xA4)), "ok ContinuousOutput: 10 frames a second");
    EXPECT_TRUE(module_.wantsFrame());
}

TEST_F(Module25Test, AddressWriteMovesTheModule) {
    // The new address holds at once, for the frames sent and for the commands accepted. The old
    // address is then refused for ordinary commands and for another address write alike.
    EXPECT_EQ(send(encodeAddressWriteFrame(1, 44)), "ok address write: 1 -> 44");
    EXPECT_EQ(module_.address(), 44);
    EXPECT_EQ(decoded(module_.nextFrame())->address, 44);
    EXPECT_EQ(send(encodeCommandFrame(1, 0xA5)), "rejected: address 1, this module answers to 44");
    EXPECT_EQ(send(encodeCommandFrame(44, 0xA5)), "ok SetZeroHeading");
    EXPECT_EQ(send(encodeAddressWriteFrame(1, 2)),
              "rejected: address 1, this module answers to 44");
}

TEST_F(Module25Test, HardIronResultShowsUntilTheNextCommand) {
    // Ending a calibration that never began is still accepted as a command, but it leaves no
    // result in the frames.
    EXPECT_EQ(send(encodeCommandFrame(1, 0xD1)),
              "ok HardIronCalEnd: no hard-iron calibration was running");
    EXPECT_EQ(frameStatus(), 0);
    send(encodeCommandFrame(1, 0xD0));
    EXPECT_EQ(frameStatus(), 0) << "still collecting";
    EXPECT_EQ(send(encodeCommandFrame(1, 0xD1)),
              "ok HardIronCalEnd: frames carry status 209 until the next command");
    // Read twice on purpose: taking a frame must not clear the result. A command to address 2 must
    // not clear it either, whereas any command accepted for address 1 may, as ContinuousOutput
    // does below.
    EXPECT_EQ(frameStatus(), 209);
    EXPECT_EQ(frameStatus(), 209);
    send(encodeCommandFrame(2, 0xA4)); // to another module: not a command to this one
    EXPECT_EQ(frameStatus(), 209);
    send(encodeCommandFrame(1, 0xA4));
    EXPECT_EQ(frameStatus(), 0);
}

TEST_F(Module25Test, SoftIronResultCarriesCountAndScore) {
    // The length of a run is the difference of the two times handed in: 11.5 s less 10 s gives the
    // 1.5 s in the report, too short for a result.
    send(encodeCommandFrame(1, 0x13), 10s);
    EXPECT_EQ(send(encodeCommandFrame(1, 0x15), 11500ms),
              "ok SoftIronCalEnd: status 173, too few samples after 1.5 s, until the next command");
    EXPECT_EQ(frameStatus(), 173);

    // A second run of 6 s is long enough and gives status 171. No frame is taken between start and
    // end, so the sample count does not depend on the frames sent.
    send(encodeCommandFrame(1, 0x13), 20s);
    EXPECT_EQ(send(encodeCommandFrame(1, 0x15), 26s),
              "ok SoftIronCalEnd: status 171, 300 samples, score 65, until the next command");
    const auto reading = decoded(module_.nextFrame());
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->status, 171);
    EXPECT_EQ(reading->calFrameCount, 300);
    EXPECT_EQ(reading->calScore, 65);
    // A frame with this status brings the sample count and the score, and the reading says that it
    // holds no address. Code that checks addresses has to ask this first.
    EXPECT_FALSE(reading->carriesAddress());

    // The first end closed the run, so another finds none to close. It is a command all the same,
    // and the old result disappears from the frames.
    EXPECT_EQ(send(encodeCommandFrame(1, 0x15), 30s),
              "ok SoftIronCalEnd: no soft-iron calibration was running");
    EXPECT_EQ(frameStatus(), 0);
}

TEST_F(Module25Test, CoefficientsFollowAngleCompStart) {
    std::array<float, kCoefficientCount> values{};
    for (int i = 0; i < kCoefficientCount; ++i) {
        // Steps of 0.5 from -3.25 up to 8.75 at index 24 are exact as floats and print short. The
        // last value is replaced by 1.0e-7, which is not exact and needs nine digits, so the
        // report shows 1.00000001e-07.
        values[i] = 0.5f * static_cast<float>(i) - 3.25f;
    }
    values[25] = 1.0e-7f;
    EXPECT_EQ(send(encodeCoefficientFrame(1, values)),
              "rejected: coefficients without AngleCompStart before them");
    // AngleCompStart covers only the command right after it. Rate1 in between cancels the wait,
    // and the coefficients are refused as if there had been no start.
    send(encodeCommandFrame(1, 0xD3));
    send(encodeCommandFrame(1, 0x01));
    EXPECT_EQ(send(encodeCoefficientFrame(1, values)),
              "rejected: coefficients without AngleCompStart before them")
        << "another command came between";
    EXPECT_FALSE(module_.coefficients());

    EXPECT_EQ(send(encodeCommandFrame(1, 0xD3)), "ok AngleCompStart: waiting for the coefficients");
    const std::string stored = send(encodeCoefficientFrame(1, values));
    EXPECT_EQ(stored, "ok AngleCompWrite: 26 coefficients stored: -3.25 -2.75 -2.25 -1.75 -1.25 "
                      "-0.75 -0.25 0.25 0.75 1.25 1.75 2.25 2.75 3.25 3.75 4.25 4.75 5.25 5.75 "
                      "6.25 6.75 7.25 7.75 8.25 8.75 1.00000001e-07");
    ASSERT_TRUE(module_.coefficients());
    // Compared for exact equality: the floats travel as bytes and must come back bit for bit.
    EXPECT_EQ(*module_.coefficients(), values);

    ByteBuffer damaged = encodeCoefficientFrame(1, values);
    // The start is sent again so that the checksum is the only ground left for a refusal. The
    // first 18 characters are just the words before the two checksum values.
    send(encodeCommandFrame(1, 0xD3));
    damaged[50] ^= 0x10;
    EXPECT_EQ(verdict(module_.receive(damaged, {}).at(0)).substr(0, 18), "rejected: checksum");
}

TEST(Module25Frames, EveryFrameDecodesAndTheBenchSweepsEverySector) {
    // At 4.5 degrees a frame a quarter turn takes 20 frames, so 200 frames make two and a half
    // turns. That passes through all eight sectors and each cardinal heading at least twice.
    Module25 module(7, 20, 27, 90); // a quarter turn a second: 4.5 degrees a frame
    std::set<HeadingSector> sectors;
    std::set<int> cardinals;
    // No heading is negative, so the first frame cannot match by chance.
    int previous = -1;
    for (int i = 0; i < 200; ++i) {
        const auto reading = decoded(module.nextFrame());
        ASSERT_TRUE(reading) << "frame " << i;
        EXPECT_EQ(reading->address, 7);
        EXPECT_EQ(reading->status, 0);
        // The tilts swing by up to 3 and 2 degrees; the extra 0.01 leaves room for rounding in the
        // frame.
        EXPECT_LT(std::abs(reading->tiltX), 3.01);
        EXPECT_LT(std::abs(reading->tiltY), 2.01);
        // The horizontal field turns with the heading: X = H cos, Y = -H sin.
        const double theta = reading->heading * std::numbers::pi / 180;
        // At a heading of 90 degrees, for instance, X is about 0 and Y about -0.25. The sign of Y
        // is what tells a clockwise heading from a field that turns the wrong way.
        EXPECT_NEAR(reading->fieldX, 0.25 * std::cos(theta), 1e-3);
        EXPECT_NEAR(reading->fieldY, -0.25 * std::sin(theta), 1e-3);
        EXPECT_NEAR(reading->fieldZ, 0.40, 1e-3);
        EXPECT_GE(reading->temperature, 24);
        EXPECT_LE(reading->temperature, 26);
        EXPECT_NE(reading->headingTenths, previous) << "the turntable keeps turning";
        previous = reading->headingTenths;
        sectors.insert(classifyHeading(reading->headingTenths));
        // Headings are in tenths of a degree, so 900 is a quarter turn. North must appear as 0 and
        // not as 3600, or the set below would differ.
        if (reading->headingTenths % 900 == 0) {
            cardinals.insert(reading->headingTenths);
        }
    }
    EXPECT_EQ(sectors.size(), 8u);
    EXPECT_EQ(cardinals, (std::set<int>{0, 900, 1800, 2700}));
}

TEST(Module25Frames, SlowStepsStillStopOnTheCardinals) {
    // At 10 degrees a second and 7 frames a second, 63 equal steps reach 90.09 degrees and step
    // over the cardinal. The module has to land on it anyway. 300 frames come to more than a full
    // turn, so all four are due.
    Module25 module(1, 7, 27, 10); // 143 hundredths a frame: no divisor of a quarter turn
    std::set<int> cardinals;
    for (int i = 0; i < 300; ++i) {
        const auto reading = decoded(module.nextFrame());
        ASSERT_TRUE(reading);
        if (reading->headingTenths % 900 == 0) {
            cardinals.insert(reading->headingTenths);
        }
    }
    EXPECT_EQ(cardinals, (std::set<int>{0, 900, 1800, 2700}));
}

TEST(Module20, EveryByteIsACommand) {
    Module20 module(10, 27, 6);
    // Six bytes, six lines: this module has no frame start, address or checksum to wait for. A
    // byte without a meaning is rejected alone and does not disturb the next one.
    const auto lines = module.receive(ByteBuffer{0x03, 0xA2, 0x00, 0xE0, 0xA4, 0x06}, {});
    const std::vector<std::string> expected = {
        "03 | ok Rate3: 5 frames a second",
        "A2 | ok SingleOutput: one frame, then none until ContinuousOutput",
        "00 | rejected: no command has this code",
        "E0 | ok XAxisMax",
        "A4 | ok ContinuousOutput: 5 frames a second",
        "06 | rejected: no command has this code",
    };
    EXPECT_EQ(lines, expected);
    // ContinuousOutput returns to the 5 set by Rate3, not to the 10 the module began with, and the
    // rejected bytes leave the rate alone.
    EXPECT_DOUBLE_EQ(module.fps(), 5);
}

TEST(Module20, FramesDecodeWithTheBenchHeading) {
    // 9 degrees a frame, so 100 frames make two and a half turns and touch every sector.
    Module20 module(10, 27, 90);
    std::set<HeadingSector> sectors;
    for (int i = 0; i < 100; ++i) {
        const ByteBuffer frame = module.nextFrame();
        ASSERT_EQ(frame.size(), 20u);
        // The older decoder returns a reading directly, with no empty result for a damaged frame.
        // The checks therefore rest on the values.
        const LegacyReading reading =
            decodeLegacyFrame(std::span<const std::uint8_t, 20>(frame.data(), 20));
        EXPECT_LT(reading.heading, 360);
        EXPECT_NEAR(reading.fieldZ, 0.40, 1e-3);
        sectors.insert(classifyHeading(reading.headingTenths));
    }
    EXPECT_EQ(sectors.size(), 8u);
}

} // namespace
} // namespace compass::sim
