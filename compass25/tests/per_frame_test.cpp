/*
 * Feeds hand-built 25-byte telemetry frames to a console through the fixture and checks what it
 * then shows: readouts, dial, echo, calibration text, soft-iron figures, address line, lamp and
 * counts. Cases start from a known frame and change the parts under test. Pressing an
 * end-of-calibration button before the frame decides whether the status in that frame gets a text
 * of its own. Two value tables drive the parameterised suites, one over status and watched
 * calibration, one over heading; the remaining tests feed sequences, where it matters what an
 * earlier frame or press left behind.
 */
#include "console25_fixture.h"

#include <cmath>
#include <optional>

namespace compass::testing {
namespace {

using compass25::Control;

// The frame every case below varies: address 7, tilts 1000 and -1, fields
// 0x0800, -32768 and -1, heading 45.30 degrees, -5 degrees.
Frame baseFrame() {
    // The expected readouts follow from these raw values. A tilt of 1000 is one radian, 57.296
    // degrees, and -1 gives -0.057. Fields are scaled by 2.5 / 32768, so 0x0800 = 2048 gives
    // 0.15625, shown as 0.1563, and -32768 gives -2.5000.
    return Frame()
        .address(7)
        .tilts(1000, -1)
        .fields(0x0800, -32768, -1)
        .heading(4530)
        .temperature(-5);
}

// The end button pressed before the frame, and so the results that get a text: statuses 171, 172
// and 173 under Soft, 209 under Hard.
enum class Watch { None, Soft, Hard };

struct StatusCase {
    const char* name;
    Frame frame;
    Watch watch;
    std::string label21;
    bool label24Visible;
    // Compared only when label24Visible is true, so rows with hidden figures leave it empty.
    std::string label24;
    std::uint8_t address;
    std::string label25;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class PerFrameSequence : public Console25Test, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(PerFrameSequence, ShowsEveryReadoutAndTheStatusTexts) {
    const StatusCase& c = GetParam();
    // The press has to come before the frame, because the status is judged against the calibration
    // being watched when it arrives. It also puts 计算参数..... in the line, which is why that text
    // remains when the status belongs to the other calibration.
    if (c.watch == Watch::Soft) {
        press(Control::SoftIronEnd);
    } else if (c.watch == Watch::Hard) {
        press(Control::HardIronEnd);
    }
    frame(c.frame.bytes());

    // Fixed for all rows: no status in the table may disturb the measurements of the frame that
    // carries it.
    EXPECT_EQ(console->readouts().tiltX, "57.296");
    EXPECT_EQ(console->readouts().tiltY, "-0.057");
    EXPECT_EQ(console->readouts().fieldX, "0.1563");
    EXPECT_EQ(console->readouts().fieldY, "-2.5000");
    EXPECT_EQ(console->readouts().fieldZ, "-0.0001");
    EXPECT_EQ(console->readouts().temperature, "-5");
    EXPECT_EQ(console->dial().headingLine, "东北: 45.3");
    EXPECT_EQ(console->dial().headingText, "45.3");
    EXPECT_EQ(console->echo(), hexEcho(c.frame.bytes()));

    EXPECT_EQ(console->calibrationLine(), c.label21);
    EXPECT_EQ(console->softIronFigures().visible, c.label24Visible);
    if (c.label24Visible) {
        EXPECT_EQ(console->softIronFigures().text, c.label24);
    }
    EXPECT_EQ(console->deviceAddress(), c.address);
    EXPECT_EQ(console->addressLine(), c.label25);
}

// A status-171 frame's byte 3 is the low byte of the sample count (here
// 0x2C), so the address stays 1.
Frame softIronDone() {
    return baseFrame().status(171).count(300).score(87);
}

// Status 171 runs against all three watches. The figures appear only under Soft, while the address
// line is refreshed in the other two as well.
INSTANTIATE_TEST_SUITE_P(
    EveryStatus, PerFrameSequence,
    ::testing::Values(StatusCase{"Plain", baseFrame(), Watch::None, "", false, "", 7,
                                 "当前地址: 7"},
                      StatusCase{"PlainWhileSoftWatch", baseFrame(), Watch::Soft, "计算参数.....",
                                 false, "", 7, "当前地址: 7"},
                      StatusCase{"SoftDoneWatched", softIronDone(), Watch::Soft, "软磁标定完成!",
                                 true, "采样数据帧数: 300  标定分数: 87", 1, "当前地址: 1"},
                      StatusCase{"SoftDoneUnwatched", softIronDone(), Watch::None, "", false, "", 1,
                                 "当前地址: 1"},
                      StatusCase{"SoftDoneWhileHardWatch", softIronDone(), Watch::Hard,
                                 "计算参数.....", false, "", 1, "当前地址: 1"},
                      StatusCase{"SoftFailed", baseFrame().status(172), Watch::Soft,
                                 "软磁标定失败!", false, "", 7, "当前地址: 7"},
                      StatusCase{"TooFewSamples", baseFrame().status(173), Watch::Soft,
                                 "采集数据不够,无法计算!", false, "", 7, "当前地址: 7"},
                      StatusCase{"SoftFailedWhileHardWatch", baseFrame().status(172), Watch::Hard,
                                 "计算参数.....", false, "", 7, "当前地址: 7"},
                      StatusCase{"HardDoneWatched", baseFrame().status(209), Watch::Hard,
                                 "硬磁标定完成!", false, "", 7, "当前地址: 7"},
                      StatusCase{"HardDoneWhileSoftWatch", baseFrame().status(209), Watch::Soft,
                                 "计算参数.....", false, "", 7, "当前地址: 7"},
                      StatusCase{"HardDoneUnwatched", baseFrame().status(209), Watch::None, "",
                                 false, "", 7, "当前地址: 7"}),
    [](const ::testing::TestParamInfo<StatusCase>& param) {
        // GoogleTest allows only letters, digits and underscores here, and the names must differ
        // within the suite.
        return std::string(param.param.name);
    });

TEST_F(Console25Test, SoftIronFiguresStayOnAFailureThatFollows) {
    press(Control::SoftIronEnd);
    frame(softIronDone().bytes());
    // No button is pressed between the two results, so the soft-iron watch must outlast the first
    // one for the new text to appear.
    frame(baseFrame().status(173).bytes());
    EXPECT_EQ(console->calibrationLine(), "采集数据不够,无法计算!");
    EXPECT_TRUE(console->softIronFigures().visible);
    EXPECT_EQ(console->softIronFigures().text, "采样数据帧数: 300  标定分数: 87");
}

TEST_F(Console25Test, StatusSoftIronDoneKeepsTheAddressAndClearsAnIntakeError) {
    frame(baseFrame().address(9).bytes());
    // Ten bytes are a wrong-length read: the error replaces the address text, but the stored
    // address 9 must survive it.
    link.feed(ByteBuffer(10, 0x55));
    ASSERT_EQ(console->addressLine(), "数据接收错误");

    frame(softIronDone().bytes());
    // Taken as an address, byte 3 of this frame would give 0x2C = 44.
    EXPECT_EQ(console->deviceAddress(), 9);
    EXPECT_EQ(console->addressLine(), "当前地址: 9");

    // Later commands still go to the module's own address.
    press(Control::SingleOutput);
    ASSERT_EQ(link.written.size(), 1u);
    // The last byte is the XOR of the three that follow the two 0xAA bytes: 0x04 ^ 0x09 = 0x0D,
    // and 0x0D ^ 0xA2 = 0xAF.
    EXPECT_EQ(link.written[0], (ByteBuffer{0xAA, 0xAA, 0x04, 0x09, 0xA2, 0x04 ^ 0x09 ^ 0xA2}));
}

TEST_F(Console25Test, ChecksumFailureChangesNothingButTheStatusText) {
    frame(baseFrame().bytes());
    const std::string echo = console->echo();
    // With the hard-iron watch and recording both on, an accepted status 209 would change the
    // calibration line and create the record file. Without these two steps the last checks would
    // pass for any frame.
    press(Control::HardIronEnd);
    console->startRecording();

    // Address, status, heading and temperature all differ from the base frame, so a value that
    // leaked through would show.
    frame(Frame().address(44).status(209).heading(9000).temperature(30).withBadChecksum());
    EXPECT_EQ(console->addressLine(), "数据校验错误");
    EXPECT_EQ(console->echo(), echo);
    EXPECT_EQ(console->deviceAddress(), 7);
    EXPECT_EQ(console->readouts().temperature, "-5");
    EXPECT_EQ(console->dial().headingLine, "东北: 45.3");
    EXPECT_EQ(console->calibrationLine(), "计算参数.....");
    EXPECT_FALSE(std::filesystem::exists(frameRecord()));
}

TEST_F(Console25Test, IntakeTogglesTheLampOnlyForWholeFrames) {
    EXPECT_EQ(console->lamp(), ActivityLamp::Red);
    const ByteBuffer good = baseFrame().bytes();

    EXPECT_EQ(console->addressLine(), "当前地址");
    link.feed(good);
    EXPECT_EQ(console->lamp(), ActivityLamp::TitleBar);
    EXPECT_EQ(console->addressLine(), "当前地址: 7");

    // Two frames run together are one wrong-length read: no lamp change.
    ByteBuffer twice = good;
    // The source range is good, not twice itself, since a vector's insert must not be given
    // iterators into the same vector.
    twice.insert(twice.end(), good.begin(), good.end());
    link.feed(twice);
    EXPECT_EQ(console->addressLine(), "数据接收错误");
    EXPECT_EQ(console->lamp(), ActivityLamp::TitleBar);

    // A wrong checksum still toggles the lamp.
    link.feed(baseFrame().withBadChecksum());
    EXPECT_EQ(console->addressLine(), "数据校验错误");
    EXPECT_EQ(console->lamp(), ActivityLamp::Red);
    EXPECT_EQ(console->counts().accepted, 1u);
    EXPECT_EQ(console->counts().wrongLength, 1u);
    EXPECT_EQ(console->counts().checksumError, 1u);
}

// The heading is a raw 16-bit value, so up to 655.35 degrees can arrive. headingLine keeps one
// decimal and headingText drops a zero one: 13500 gives 135.0 and 135.
struct SectorCase {
    std::uint16_t hundredths;
    std::string headingLine;
    std::string headingText;
    std::optional<double> needleDegrees; // empty: the needle stays
};

void PrintTo(const SectorCase& c, std::ostream* os) {
    *os << c.hundredths;
}

class NeedleBySector : public Console25Test, public ::testing::WithParamInterface<SectorCase> {};

// Each heading comes after a first one at 30 degrees, so a needle that
// stays points there.
TEST_P(NeedleBySector, DiagonalSectorsMoveTheNeedleCardinalsLeaveIt) {
    const SectorCase& c = GetParam();
    frame(Frame().heading(3000).bytes());
    frame(Frame().heading(c.hundredths).bytes());

    EXPECT_EQ(console->dial().headingLine, c.headingLine);
    EXPECT_EQ(console->dial().headingText, c.headingText);
    const double degrees = c.needleDegrees.value_or(30.0);
    const double rad = degrees * 3.14159265358979 / 180.0;
    EXPECT_NEAR(console->dial().needleStart.x, 1320, 1e-3);
    EXPECT_NEAR(console->dial().needleStart.y, 1320, 1e-3);
    // Zero degrees points up and y grows downwards, hence sin for x and minus cos for y; at 30
    // degrees the tip is near (1820, 453.97). The tolerance is tight enough to tell the rounded
    // angle from the raw one: for 31599 the needle belongs at 316.0, and 0.01 degree less would
    // shift x and y by about 0.12 each.
    EXPECT_NEAR(console->dial().needleEnd.x, 1320 + 1000 * std::sin(rad), 0.05);
    EXPECT_NEAR(console->dial().needleEnd.y, 1320 - 1000 * std::cos(rad), 0.05);
}

// The sector follows from the heading rounded to a tenth. 8985 becomes 89.8 and is still
// northeast, while 8995 becomes 90.0, counts as east and leaves the needle alone; 35995 likewise
// becomes 360.0, north. The two rows beyond a full circle get no direction name and do not move
// the needle either.
INSTANTIATE_TEST_SUITE_P(EverySector, NeedleBySector,
                         ::testing::Values(SectorCase{4530, "东北: 45.3", "45.3", 45.3},
                                           SectorCase{13500, "东南: 135.0", "135", 135.0},
                                           SectorCase{22545, "西南: 225.4", "225.4", 225.4},
                                           SectorCase{31599, "西北: 316.0", "316", 316.0},
                                           SectorCase{8985, "东北: 89.8", "89.8", 89.8},
                                           SectorCase{0, "北: 0.0", "0", std::nullopt},
                                           SectorCase{9000, "东: 90.0", "90", std::nullopt},
                                           SectorCase{8995, "东: 90.0", "90", std::nullopt},
                                           SectorCase{18000, "南: 180.0", "180", std::nullopt},
                                           SectorCase{27000, "西: 270.0", "270", std::nullopt},
                                           SectorCase{35995, "北: 360.0", "360", std::nullopt},
                                           SectorCase{36100, "361.0", "361", std::nullopt},
                                           SectorCase{65535, "655.4", "655.4", std::nullopt}));

TEST_F(Console25Test, FirstFrameOnACardinalKeepsTheStartingNeedle) {
    frame(Frame().heading(9000).bytes());
    // The starting needle is 1320 - 360 = 960 long, against 1000 for one placed by a heading, so
    // this end point cannot come from the frame.
    EXPECT_FLOAT_EQ(console->dial().needleEnd.x, 1320);
    EXPECT_FLOAT_EQ(console->dial().needleEnd.y, 360);
}

} // namespace
} // namespace compass::testing
