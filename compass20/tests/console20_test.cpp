/*
 * Runs a whole Console20 against a fake serial link, a temporary folder tree and a fixed clock,
 * and checks what it shows, sends and leaves on disk. Frames are built byte by byte and fed
 * through the link, which passes them on only while the port is open, so a test usually calls
 * start(), then portButton(), then delivers. The record file is read back from disk during the run
 * as well as after exit(). Expected texts are written out by hand, the record's in GBK and the
 * window's in UTF-8.
 */
#include "compass20/console20.h"
#include "drive_c_folder.h"
#include "fake_link.h"
#include "sim/module.h"
#include "test_folder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace compass {
namespace {

namespace fs = std::filesystem;
using testing::FakeLink;

// GBK bytes of the texts of the log line, written out so that the test does
// not lean on the encoder it checks.
const std::string kPointing = "\xC2\xDE\xC5\xCC\xD6\xB8\xCF\xF2\xA3\xBA"; // 罗盘指向：
const std::string kPitch = "\xB8\xA9\xD1\xF6\xA3\xBA";                    // 俯仰：
const std::string kRoll = "\xBA\xE1\xB9\xF6\xA3\xBA";                     // 横滚：
const std::string kTemperature = "\xCE\xC2\xB6\xC8\xA3\xBA";              // 温度：
// Mixed sectors are put together from these with east or west first: kEast + kNorth is 东北.
const std::string kNorth = "\xB1\xB1";                                    // 北
const std::string kEast = "\xB6\xAB";                                     // 东
const std::string kSouth = "\xC4\xCF";                                    // 南
const std::string kWest = "\xCE\xF7";                                     // 西

// The archive's name is made from this moment: "2009-5-12 14.05", with the month and day unpadded
// and the minute in two digits.
const LocalDateTime kStart{2009, 5, 12, 14, 5, 0};
const LocalTimeSource startClock = [] { return kStart; };

// Raw integers as they travel in the frame. Tilts are thousandths of a radian, so 1000 is shown as
// 57.296 degrees; a field of -32768 is shown as -2.5000; the temperature byte is read as signed,
// so 0xFF is -1.
struct FrameFields {
    std::int16_t tiltR = 0;
    std::int16_t tiltP = 0;
    std::int16_t fieldX = 0;
    std::int16_t fieldY = 0;
    std::int16_t fieldZ = 0;
    std::uint16_t heading = 0; // hundredths
    std::uint8_t temperature = 25;
};

// High byte first: 1000 is 0x03E8 and goes out as 03 E8.
void putWord(ByteBuffer& frame, std::size_t at, std::uint16_t value) {
    frame[at] = static_cast<std::uint8_t>(value >> 8);
    frame[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Bytes without a field here, 1 to 5 and the last, stay zero.
ByteBuffer legacyFrame(const FrameFields& f) {
    ByteBuffer frame(kLegacyFrameLength, 0);
    frame[0] = 0xAA;
    // The cast keeps the bit pattern of a negative value: -1 becomes FF FF.
    putWord(frame, 6, static_cast<std::uint16_t>(f.tiltR));
    putWord(frame, 8, static_cast<std::uint16_t>(f.tiltP));
    putWord(frame, 10, static_cast<std::uint16_t>(f.fieldX));
    putWord(frame, 12, static_cast<std::uint16_t>(f.fieldY));
    putWord(frame, 14, static_cast<std::uint16_t>(f.fieldZ));
    putWord(frame, 16, f.heading);
    frame[18] = f.temperature;
    return frame;
}

using testing::readBytes;

// Splits at CR LF only. A closing line end adds no empty line, so "a\r\n" gives one line and an
// empty file gives none; a lone LF stays inside its line.
std::vector<std::string> crlfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", from);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(from)); // an unterminated tail
            break;
        }
        lines.push_back(bytes.substr(from, end - from));
        // Steps over both bytes of the line end.
        from = end + 2;
    }
    return lines;
}

class Console20Test : public ::testing::Test {
protected:
    Console20Test()
        : console(link, Console20Folders{root.path(), root.programFiles()}, startClock) {}

    // start() comes first because it creates the record that the frames are written to. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void startAndOpen() {
        console.start();
        console.portButton();
        ASSERT_TRUE(link.isOpen());
    }

    // One read of the line, as the port hands it over.
    void deliver(const ByteBuffer& bytes) { link.feed(bytes); }

    // Reads the file anew at each call, so it shows what has reached the disk so far.
    std::vector<std::string> recordLines() const { return crlfLines(readBytes(root.record())); }

    // Returns a reference, so an unknown control has to throw; the test framework reports that as
    // a failure of the test.
    const LegacyButton& button(compass20::Control control) const {
        if (const LegacyButton* b = findLegacyButton(control)) {
            return *b;
        }
        throw std::runtime_error("no button of handle " +
                                 std::to_string(static_cast<int>(control)));
    }

    // The order matters: the console is built from the folder and the link, so it is declared
    // after them and destroyed before them.
    testing::DriveCFolder root;
    FakeLink link;
    Console20 console;
};

// The line after its counter field: pieces 2 to 16, in GBK.
struct LogCase {
    const char* what;
    FrameFields frame;
    // With colon and padding: two spaces after north-east, three after the other mixed sectors,
    // four after a single direction. Empty when the heading has no sector.
    std::string sector;  // piece 5, GBK
    std::string heading; // piece 7, also Text1
    std::string tiltR;   // piece 10, also Label3
    std::string tiltP;   // piece 13, also Label2
    std::string temperature;
};

// Rows sit at the edges of the ranges. 8995 is 899.5 tenths, still north-east though shown as
// 90.0, while 9000 is plain east. 36000 is north, but 36001 has no sector, though both are shown
// as 360.0. The extreme tilts also pin the conversion factor: 32767 must give 1877.412, where a
// full-precision pi would give 1877.411.
const std::vector<LogCase> kLogCases = {
    {"north-east, the example line",
     {1000, -1, 0, 0, 0, 4530, 25},
     kEast + kNorth + ":  ",
     "45.3",
     "57.296",
     "-0.057",
     "25"},
    {"north-east up to 899.5 tenths",
     {0, 0, 0, 0, 0, 8995, 25},
     kEast + kNorth + ":  ",
     "90.0",
     "0.000",
     "0.000",
     "25"},
    {"south-east",
     {-1000, 1000, 0, 0, 0, 13500, 20},
     kEast + kSouth + ":   ",
     "135.0",
     "-57.296",
     "57.296",
     "20"},
    {"south-west",
     {32767, -32768, 0, 0, 0, 22501, 0},
     kWest + kSouth + ":   ",
     "225.0",
     "1877.412",
     "-1877.470",
     "0"},
    {"north-west",
     {1, 0, 0, 0, 0, 31599, 127},
     kWest + kNorth + ":   ",
     "316.0",
     "0.057",
     "0.000",
     "127"},
    {"north at 0", {0, 0, 0, 0, 0, 0, 25}, kNorth + ":    ", "0.0", "0.000", "0.000", "25"},
    {"east at 90", {0, 0, 0, 0, 0, 9000, 25}, kEast + ":    ", "90.0", "0.000", "0.000", "25"},
    {"south at 180", {0, 0, 0, 0, 0, 18000, 25}, kSouth + ":    ", "180.0", "0.000", "0.000", "25"},
    {"west at 270", {0, 0, 0, 0, 0, 27000, 25}, kWest + ":    ", "270.0", "0.000", "0.000", "25"},
    {"north at 360", {0, 0, 0, 0, 0, 36000, 25}, kNorth + ":    ", "360.0", "0.000", "0.000", "25"},
    {"above 360: no sector", {0, 0, 0, 0, 0, 36001, 25}, "", "360.0", "0.000", "0.000", "25"},
    {"the top of the heading", {0, 0, 0, 0, 0, 65535, 25}, "", "655.4", "0.000", "0.000", "25"},
    {"negative temperature",
     {0, 0, 0, 0, 0, 4530, 0xFF},
     kEast + kNorth + ":  ",
     "45.3",
     "0.000",
     "0.000",
     "-1"},
    {"coldest temperature",
     {0, 0, 0, 0, 0, 4530, 0x80},
     kEast + kNorth + ":  ",
     "45.3",
     "0.000",
     "0.000",
     "-128"},
};

// All rows go through one console and one growing file, so a row's place in the list is also its
// line number and the expected line count.
TEST_F(Console20Test, LogLineBytesAndReadoutsForEverySector) {
    startAndOpen();

    int number = 1;
    for (const LogCase& c : kLogCases) {
        SCOPED_TRACE(c.what);
        deliver(legacyFrame(c.frame));

        EXPECT_EQ(console.readouts().tiltR, c.tiltR);
        EXPECT_EQ(console.readouts().tiltP, c.tiltP);
        EXPECT_EQ(console.readouts().temperature, c.temperature);
        EXPECT_EQ(console.dial().headingText, c.heading);

        std::string counter = std::to_string(number);
        // Pads the number on the right to six characters, so 1 becomes "1" and five spaces.
        counter.resize(6, ' ');
        const std::string expected = counter + "  " + kPointing + "  " + c.sector + "  " +
                                     c.heading + kPitch + " " + c.tiltR + kRoll + " " + c.tiltP +
                                     kTemperature + "  " + c.temperature;
        const std::vector<std::string> lines = recordLines();
        // Must hold before back() is used, which has no meaning on an empty list. It also shows
        // that each frame adds exactly one line.
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(number));
        EXPECT_EQ(lines.back(), expected);
        ++number;
    }
    // crlfLines accepts an unterminated last line, so the final line end is checked on the raw
    // bytes.
    EXPECT_EQ(readBytes(root.record()).substr(readBytes(root.record()).size() - 2), "\r\n");
}

TEST_F(Console20Test, ShowsEveryReadoutOfTheFrame) {
    startAndOpen();
    deliver(legacyFrame({1000, -1, 0x0800, -32768, -1, 4525, 25}));

    // A raw step is 2.5 / 32768: 0x0800 is 2048, which gives 0.15625 and is shown as 0.1563. The
    // smallest negative step, -0.000076, still shows as -0.0001.
    EXPECT_EQ(console.readouts().fieldX, "0.1563");
    EXPECT_EQ(console.readouts().fieldY, "-2.5000");
    EXPECT_EQ(console.readouts().fieldZ, "-0.0001");
    EXPECT_EQ(console.dial().headingLine, "东北:  45.3");
    EXPECT_EQ(console.dial().headingText, "45.3");
    // Each byte is in hex without a leading zero and followed by a space, the last one too. 4525
    // is 0x11AD, hence "11 AD"; 25 is "19".
    EXPECT_EQ(console.echo(), "AA 0 0 0 0 0 3 E8 FF FF 8 0 80 0 FF FF 11 AD 19 0 ");
}

TEST_F(Console20Test, NeedleFollowsTheFullHundredths) {
    startAndOpen();
    // 89.95 degrees: tenths of 899.5 lie inside the north-east range.
    deliver(legacyFrame({0, 0, 0, 0, 0, 8995, 25}));
    EXPECT_EQ(console.dial().headingLine, "东北:  90.0");
    // The text is already rounded to 90.0, but the needle's y must still be short of 1320, so the
    // needle follows 89.95 and not the rounded figure.
    EXPECT_NEAR(console.dial().needleEnd.x, 2320.0, 0.01);
    EXPECT_LT(console.dial().needleEnd.y, 1320.0f);

    // A cardinal heading leaves the needle where it was.
    const DialPoint before = console.dial().needleEnd;
    deliver(legacyFrame({0, 0, 0, 0, 0, 18000, 25}));
    // Compared exactly, without a tolerance: the end point must be left alone, not worked out
    // again to nearly the same place.
    EXPECT_EQ(console.dial().needleEnd.x, before.x);
    EXPECT_EQ(console.dial().needleEnd.y, before.y);
}

TEST_F(Console20Test, CounterRunsTo32766AndStartsAgainAtOne) {
    startAndOpen();
    const ByteBuffer frame = legacyFrame({0, 0, 0, 0, 0, 4530, 25});
    // One frame more than the highest number, so that the last line shows the wrap. The frames go
    // straight to handleFrame, past the link.
    for (int i = 0; i < 32767; ++i) {
        console.handleFrame(
            std::span<const std::uint8_t, kLegacyFrameLength>(frame.data(), kLegacyFrameLength));
    }
    const std::vector<std::string> lines = recordLines();
    ASSERT_EQ(lines.size(), 32767u);
    // Eight characters stand before the first label: six for the counter and two spaces.
    EXPECT_EQ(lines[0].substr(0, 8 + kPointing.size()), "1       " + kPointing);
    EXPECT_EQ(lines[32765].substr(0, 8 + kPointing.size()), "32766   " + kPointing);
    EXPECT_EQ(lines[32766].substr(0, 8 + kPointing.size()), "1       " + kPointing);
    // The last line used number 1 again, so 2 is next.
    EXPECT_EQ(console.frameCounter(), 2);
}

TEST_F(Console20Test, ReadsOfTheWrongLengthAddNoLineButToggleTheLamp) {
    startAndOpen();
    EXPECT_EQ(console.lamp(), ActivityLamp::Red);

    deliver(legacyFrame({0, 0, 0, 0, 0, 4530, 25}));
    // Kept to compare after the rejected reads, which must not replace it.
    EXPECT_EQ(console.lamp(), ActivityLamp::Red); // lampState started false
    const std::string echo = console.echo();

    // One byte short of a frame. The read is not taken as data, yet the lamp still changes, since
    // it follows reads and not accepted frames.
    deliver(ByteBuffer(19, 0x11));
    EXPECT_EQ(console.lamp(), ActivityLamp::TitleBar);
    ByteBuffer twoFrames = legacyFrame({0, 0, 0, 0, 0, 9000, 25});
    twoFrames.insert(twoFrames.end(), twoFrames.begin(), twoFrames.end());
    deliver(twoFrames);
    EXPECT_EQ(console.lamp(), ActivityLamp::Red);

    EXPECT_EQ(console.echo(), echo);
    EXPECT_EQ(console.dial().headingText, "45.3");
    EXPECT_EQ(recordLines().size(), 1u);
    EXPECT_EQ(console.frameCounter(), 2);
    // Three reads, one accepted and two of the wrong length: a read counts as a whole, and frames
    // are not cut out of a longer one.
    EXPECT_EQ(console.counts().reads, 3u);
    EXPECT_EQ(console.counts().accepted, 1u);
    EXPECT_EQ(console.counts().wrongLength, 2u);
    EXPECT_EQ(console.counts().recordLines, 1u);
}

TEST_F(Console20Test, ALineThatCannotBeWrittenIsReportedOnceAndNotCounted) {
    startAndOpen();
    // A folder in the file's place makes every append fail.
    fs::remove(root.record());
    fs::create_directory(root.record());

    deliver(legacyFrame({0, 0, 0, 0, 0, 4530, 25}));
    EXPECT_EQ(console.portLine(), "记录文件写入失败");
    EXPECT_FALSE(console.portLineTooltip().empty());
    EXPECT_EQ(console.dial().headingText, "45.3"); // the frame is still shown
    // The failed line did not use up its number.
    EXPECT_EQ(console.frameCounter(), 1);

    // A port failure replaces the text; further failing lines do not bring it back.
    link.nextOpen = OpenResult{PortFailure::InUse, ""};
    // The port is still open here, so the first press closes it and only the second meets the
    // prepared failure.
    console.portButton(); // closes
    console.portButton(); // fails
    EXPECT_EQ(console.portLine(), "串口被占用");
    link.nextOpen = OpenResult{};
    console.portButton();
    ASSERT_TRUE(link.isOpen());
    deliver(legacyFrame({0, 0, 0, 0, 0, 9000, 25}));
    // This is the second failed line in a row. It is counted, as recordFailures shows below, but
    // does not push out the port's text.
    EXPECT_EQ(console.portLine(), "串口被占用");
    EXPECT_EQ(console.dial().headingText, "90.0");
    EXPECT_EQ(console.frameCounter(), 1);

    // Once the file can be written again, numbering goes on from 1.
    fs::remove(root.record());
    // The append creates the file again once nothing stands in its way, and the line takes the
    // number the failed ones left unused.
    deliver(legacyFrame({0, 0, 0, 0, 0, 4530, 25}));
    ASSERT_EQ(recordLines().size(), 1u);
    EXPECT_EQ(recordLines()[0].substr(0, 6), "1     ");
    // A written line clears only the record's own failure text, so the port's message stays.
    EXPECT_EQ(console.portLine(), "串口被占用");
    // Each accepted frame ends up either as a line or as a failure: 3 = 1 + 2.
    EXPECT_EQ(console.counts().accepted, 3u);
    EXPECT_EQ(console.counts().recordFailures, 2u);
    EXPECT_EQ(console.counts().recordLines, 1u);
}

// The counterpart of the test before: with no port failure in between, the text shown is the
// record's own, and the next written line removes it with its tooltip.
TEST_F(Console20Test, ASuccessfulLineClearsItsOwnFailureText) {
    startAndOpen();
    fs::remove(root.record());
    fs::create_directory(root.record());
    deliver(legacyFrame({0, 0, 0, 0, 0, 4530, 25}));
    ASSERT_EQ(console.portLine(), "记录文件写入失败");

    fs::remove(root.record());
    deliver(legacyFrame({0, 0, 0, 0, 0, 4530, 25}));
    EXPECT_EQ(console.portLine(), "");
    EXPECT_EQ(console.portLineTooltip(), "");
    EXPECT_EQ(console.frameCounter(), 2);
}

TEST(Console20Start, WithoutADriveFolderShowsFramesAndSaysTheRecordIsNotWritten) {
    FakeLink link;
    Console20 console(link, Console20Folders{}, startClock);
    console.start();
    EXPECT_EQ(console.caption(), console20_text::kDesignCaption);
    // Already told by start(), before any frame arrives.
    EXPECT_EQ(console.portLine(), "记录文件写入失败");
    console.portButton();
    link.feed(legacyFrame({0, 0, 0, 0, 0, 4530, 25}));
    EXPECT_EQ(console.dial().headingText, "45.3");
    // With no record the log sink returns early, so the counter never leaves 1.
    EXPECT_EQ(console.frameCounter(), 1);
    // Having no record to archive counts as success.
    EXPECT_TRUE(console.exit().archive.ok());
}

struct CaptionCase {
    const char* what;
    // No value and an empty text are different cases: without a file the design caption stays,
    // while an empty file gives an empty caption.
    std::optional<std::string> fileBytes; // none: no file
    std::string expected;
};

TEST(Console20Caption, ComesFromTheCaptionFileOrKeepsTheDesignText) {
    const std::string design(console20_text::kDesignCaption);
    const std::vector<CaptionCase> cases = {
        {"two lines are joined", "Compass\r\nBench 2\r\n", "CompassBench 2"},
        {"a last line without its end", "Compass\r\nBench 2", "CompassBench 2"},
        {"an empty file", "", ""},
        {"GBK text", "\xC2\xDE\xC5\xCC\xD0\xA3\xD7\xBC\xCC\xA8\r\n\xB6\xFE\xBA\xC5\r\n",
         "罗盘校准台二号"},
        {"bytes that are no GBK", "\xFF\xFF\r\n", design},
        {"no file", std::nullopt, design},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::DriveCFolder root;
        if (c.fileBytes) {
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the console reads it. Binary mode keeps the CR LF and GBK bytes as written.
            std::ofstream(root.programFiles() / "compass.txt", std::ios::binary) << *c.fileBytes;
        }
        FakeLink link;
        Console20 console(link, Console20Folders{root.path(), root.programFiles()}, startClock);
        // The constructor does not read the file; the caption changes only in start().
        EXPECT_EQ(console.caption(), design);
        console.start();
        EXPECT_EQ(console.caption(), c.expected);
        EXPECT_TRUE(fs::exists(root.record())); // the start goes on either way
    }
}

TEST(Console20Caption, AMissingProgramFilesFolderKeepsTheDesignText) {
    testing::DriveCFolder root;
    // The console is still given the path, but nothing is there. This is another case than a
    // console given no folder at all.
    fs::remove_all(root.programFiles());
    FakeLink link;
    Console20 console(link, Console20Folders{root.path(), root.programFiles()}, startClock);
    console.start();
    EXPECT_EQ(console.caption(), console20_text::kDesignCaption);
}

struct ButtonCase {
    std::string_view name; // its button's object name, for the trace
    compass20::Control control;
    std::string_view caption;
    std::optional<std::uint8_t> byte; // none: disabled, never sends
};

TEST_F(Console20Test, EveryButtonWritesItsOneByte) {
    const std::vector<ButtonCase> cases = {
        {"Command1", compass20::Control::Rate1, "速度1", 0x01},
        {"Command2", compass20::Control::Rate2, "速度2", 0x02},
        {"Command3", compass20::Control::Rate3, "速度3", 0x03},
        {"Command4", compass20::Control::Rate4, "速度4", 0x04},
        {"Command5", compass20::Control::Rate5, "速度5", 0x05},
        {"Command110", compass20::Control::SingleOutput, "单次输出", 0xA2},
        {"Command111", compass20::Control::ContinuousOutput, "连续输出", 0xA4},
        {"Command21", compass20::Control::NormalOutput, "正常输出", 0xA4},
        {"Command18", compass20::Control::SetZeroHeading, "设置零点指向", 0xA5},
        {"Command24", compass20::Control::CalibrationStart, "开始转动标定", 0xD0},
        {"Command23", compass20::Control::CalibrationEnd, "结束转动标定", 0xD1},
        {"Command20", compass20::Control::NorthCorrection, "磁北修正", 0xE5},
        {"Command19", compass20::Control::ClearNorthCorrection, "清除磁北修正", 0xE8},
        {"Command15", compass20::Control::AngleZero1, "角度校准1", 0xFA},
        {"Command16", compass20::Control::AngleZero2, "角度校准2", 0xFB},
        {"Command17", compass20::Control::RecordAngleZero, "记录角度零点", 0xFC},
        {"Command6", compass20::Control::XAxisMax, "X最大值", std::nullopt},
        {"Command7", compass20::Control::XAxisMin, "X最小值", std::nullopt},
        {"Command8", compass20::Control::YAxisMax, "Y最大值", std::nullopt},
        {"Command9", compass20::Control::YAxisMin, "Y最小值", std::nullopt},
        {"Command10", compass20::Control::RecordAxisLimits, "记录参数", std::nullopt},
        {"Command11", compass20::Control::FieldXYMax, "X Y 磁场", std::nullopt},
        {"Command12", compass20::Control::FieldZMax, "Z 磁场", std::nullopt},
        {"Command13", compass20::Control::FieldCompute, "磁场计算", std::nullopt},
        {"Command14", compass20::Control::StopRotation, "停止转动", std::nullopt},
    };
    startAndOpen();
    // Together with the lookup of each row below, this keeps a button added to the table from
    // going untested.
    EXPECT_EQ(legacyButtons().size(), cases.size());

    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const LegacyButton& b = button(c.control);
        EXPECT_EQ(b.caption, c.caption);
        EXPECT_EQ(b.enabled, c.byte.has_value());

        // The link collects everything written, so it is emptied to leave just this button's
        // bytes.
        link.written.clear();
        const std::uint64_t revision = console.revision();
        console.press(b);
        if (c.byte) {
            // Exactly one write, checked before the element is read; the next line then checks
            // that it holds exactly one byte.
            ASSERT_EQ(link.written.size(), 1u);
            EXPECT_EQ(link.written[0], ByteBuffer{*c.byte});
        } else {
            EXPECT_TRUE(link.written.empty());
        }
        // Command24 stands earlier in the list, so a calibration has been started by the time this
        // button ends it. The start itself must leave the revision unchanged, like the other
        // buttons.
        if (std::string_view(c.name) == "Command23") {
            // "结束转动标定" ends a calibration: the strip says its report was written.
            EXPECT_EQ(console.health().notice(), "已写入标定报告");
            EXPECT_GT(console.revision(), revision);
        } else {
            EXPECT_EQ(console.revision(), revision); // a button shows nothing
        }
    }
    // No frame was delivered, and commands themselves are not written to the record.
    EXPECT_EQ(recordLines().size(), 0u);
}

// The port is never opened, so each write fails and even the two calibration buttons change
// nothing. The revision and the empty port line show that the failure is not reported.
TEST_F(Console20Test, NothingIsSentAndNothingShownWhileClosed) {
    console.start();
    ASSERT_FALSE(link.isOpen());
    const std::uint64_t revision = console.revision();
    for (const LegacyButton& b : legacyButtons()) {
        console.press(b);
    }
    link.feed(legacyFrame({0, 0, 0, 0, 0, 4530, 25}));

    EXPECT_TRUE(link.written.empty());
    EXPECT_EQ(console.revision(), revision);
    EXPECT_EQ(console.echo(), "");
    EXPECT_EQ(console.portLine(), "");
    EXPECT_EQ(console.dial().headingText, "");
    EXPECT_EQ(console.lamp(), ActivityLamp::Red);
}

TEST_F(Console20Test, PortRowShowsFailuresInLabel22UntilAnotherReplacesThem) {
    console.start();
    link.nextOpen = OpenResult{PortFailure::NotFound, ""};
    console.portNumberChanged("3");
    console.portButton();
    EXPECT_EQ(console.portLine(), "串口不存在");
    EXPECT_EQ(console.portCaption(), "打开串口");

    link.nextOpen = OpenResult{};
    console.portButton();
    EXPECT_EQ(console.portCaption(), "关闭串口");
    EXPECT_EQ(console.portLine(), "串口不存在"); // compass20 keeps it

    console.baudTextChanged("38400");
    EXPECT_EQ(formatLineSettings(link.settings()), "38400,N,8,1");
    console.baudTextChanged("3840");
    // "3840" is what the box holds when the last digit is missing. It is not taken as a rate, and
    // the last good settings stay in force.
    EXPECT_EQ(formatLineSettings(link.settings()), "38400,N,8,1");

    link.nextOpen = OpenResult{PortFailure::InUse, ""};
    // Choosing another port number closes the open port, as the caption shows; the new port is
    // tried only at the next press.
    console.portNumberChanged("4");
    EXPECT_EQ(console.portCaption(), "打开串口");
    console.portButton();
    EXPECT_EQ(console.portLine(), "串口被占用");
    EXPECT_FALSE(link.isOpen());
}

TEST_F(Console20Test, UnplugClosesThePortAndSaysSo) {
    startAndOpen();
    const std::uint64_t revision = console.revision();
    link.unplug();
    // The same text as for a port that was not found when opening.
    EXPECT_EQ(console.portLine(), "串口不存在");
    EXPECT_EQ(console.portCaption(), "打开串口");
    EXPECT_GT(console.revision(), revision);
}

// The lost port's name back on another device: the strip says so, the port
// stays closed, and the looks go on until the device itself is back.
TEST_F(Console20Test, AnotherDeviceUnderTheLostNameIsToldAndLeftAlone) {
    using namespace std::chrono_literals;
    LineClock::time_point now{};
    // The clock reads the variable by reference, so adding to it moves the console's time without
    // any waiting.
    console.setLineClock([&] { return now; });
    startAndOpen();
    link.unplug();
    link.underTheName = FakeLink::Under::Another;
    // Four ticks 1.1 s apart. The check below asks for at least two tries and so does not pin the
    // exact pace of the looks.
    for (int look = 0; look < 4; ++look) {
        now += 1100ms;
        console.clockTick();
    }
    EXPECT_GE(link.reopens, 2);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(console.health().notice(), "另一个设备占用了串口名: 未打开");
    EXPECT_EQ(console.health().noticeTone(), NoticeTone::Alert);
    EXPECT_EQ(console.portCaption(), "打开串口");
    // The port line keeps the text of the loss; only the strip's notice tells of the other device.
    EXPECT_EQ(console.portLine(), "串口不存在");

    // With the right device back, one more tick opens the port without any press of the button.
    link.underTheName = FakeLink::Under::Same;
    now += 1100ms;
    console.clockTick();
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(console.health().notice(), "串口已重新连接");
    EXPECT_EQ(console.portCaption(), "关闭串口");
}

TEST_F(Console20Test, ExitWithoutSaveDeletesTheRecordOnce) {
    startAndOpen();
    deliver(legacyFrame({0, 0, 0, 0, 0, 4530, 25}));
    ASSERT_TRUE(fs::exists(root.record()));

    EXPECT_TRUE(console.exit().archive.ok());
    // keepDataRecord() was not called, so leaving discards the record.
    EXPECT_FALSE(fs::exists(root.record()));
    EXPECT_FALSE(link.isOpen());

    // A second closing does nothing, and no event is handled any more.
    std::ofstream(root.record(), std::ios::binary) << "other\r\n";
    // Returns the first report again without touching the disk, so the new file under the same
    // name survives.
    EXPECT_TRUE(console.exit().archive.ok());
    EXPECT_TRUE(fs::exists(root.record()));
    console.portButton();
    EXPECT_FALSE(link.isOpen());
    // After the exit a press ends in sendLegacyCommand, which returns before it reaches the port.
    console.press(button(compass20::Control::Rate3));
    EXPECT_TRUE(link.written.empty());
}

TEST_F(Console20Test, SaveFileKeepsTheRunUnderItsStartTime) {
    startAndOpen();
    deliver(legacyFrame({0, 0, 0, 0, 0, 4530, 25}));
    const std::uint64_t revision = console.revision();
    // Called in the middle of the run, yet it covers all of it: the line written before the call
    // must be in the archive too.
    console.keepDataRecord();
    EXPECT_TRUE(console.keepsDataRecord());
    EXPECT_EQ(console.revision(), revision); // nothing on the window changes
    deliver(legacyFrame({0, 0, 0, 0, 0, 9000, 25}));

    ASSERT_TRUE(console.exit().archive.ok());
    const fs::path archive = root.path() / fs::u8path("罗盘数据记录 2009-5-12 14.05.txt");
    // The record does not stay behind under its working name once the archive exists.
    EXPECT_FALSE(fs::exists(root.record()));
    ASSERT_TRUE(fs::exists(archive));
    const std::vector<std::string> lines = crlfLines(readBytes(archive));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 6), "2     ");
}

TEST_F(Console20Test, ARunWithoutFramesLeavesAnEmptyArchiveWhenKept) {
    // start() alone creates the record, so there is a file to keep even though the port was never
    // opened.
    console.start();
    console.keepDataRecord();
    ASSERT_TRUE(console.exit().archive.ok());
    const fs::path archive = root.path() / fs::u8path("罗盘数据记录 2009-5-12 14.05.txt");
    ASSERT_TRUE(fs::exists(archive));
    EXPECT_EQ(fs::file_size(archive), 0u);
}

// "开始转动标定" fits the circle while the module turns flat, and the sphere
// once it is tilted over: the simulator's module turned, then tumbled.
TEST_F(Console20Test, TheTurningCalibrationGoesAllRoundWhenThePointsLeaveThePlane) {
    startAndOpen();
    sim::Module20 flat(20, 27, 180);
    // The three offsets are what the fit has to find again; the last one, 0.02, comes back in the
    // centre text below.
    flat.setIron({0.1, -0.05, 0.02}, sim::SoftIronMatrix{});
    console.press(button(compass20::Control::CalibrationStart)); // "开始转动标定"
    // A reference to the console's live view, so the later checks see the points added in between.
    const CalibrationView& view = console.calibrationView();
    for (int i = 0; i < 200; ++i) {
        deliver(flat.nextFrame());
    }
    ASSERT_EQ(view.size(), 200u);
    // The module has only turned flat so far: the points lie in a plane, which is enough for the
    // circle but not for the sphere.
    EXPECT_FALSE(view.summary().allRound);
    EXPECT_TRUE(view.summary().fit.has_value());

    sim::Module20 tumbled(20, 27, 180);
    // Same iron as before, so both sets of points share one centre. The button is not pressed
    // again, and these frames join the calibration already running.
    tumbled.setIron({0.1, -0.05, 0.02}, sim::SoftIronMatrix{}, 40);
    for (int i = 0; i < 800; ++i) {
        deliver(tumbled.nextFrame());
    }
    const CalibrationSummary& s = view.summary();
    EXPECT_TRUE(s.allRound);
    // Must hold before the texts are worth reading: the centre has a Z part to check only once the
    // sphere is fitted.
    ASSERT_TRUE(s.ellipsoid.has_value());
    EXPECT_TRUE(s.texts.coverage.starts_with("球面覆盖: ")) << s.texts.coverage;
    EXPECT_TRUE(s.texts.centre.ends_with("  Z 0.0200")) << s.texts.centre;
}

} // namespace
} // namespace compass
