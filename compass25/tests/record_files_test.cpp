/*
 * Checks the files a console keeps in its folder, from start to exit, against a temporary clock
 * and root supplied by the fixture. Starting creates an empty data record; once recording is on, a
 * good frame appends one GBK line to the frame record. Exit adds an empty line to the factory
 * record and then deletes the data record, or renames it if it was to be kept. Failures are forced
 * by putting a device, a directory or no folder at all where a file should be, and the console
 * must go on showing frames and finish its exit regardless.
 */
#include "console25_fixture.h"
#include "platform/utf8_path.h"

#include <system_error>

namespace compass::testing {
namespace {

using compass25::Control;

namespace fs = std::filesystem;

const Frame kFrame = Frame().tilts(1000, -1).heading(4530).temperature(-5);

// «指向东北: 45.3  X轴角度:57.296  Y轴角度:-0.057  温度:-5  时间:12-05-03 14:07:09»
// in code page 936, as iconv gives it, and CR LF.
const std::string kRecordLineGbk =
    "\xd6\xb8\xcf\xf2\xb6\xab\xb1\xb1\x3a\x20\x34\x35\x2e\x33\x20\x20\x58\xd6\xe1\xbd\xc7\xb6"
    "\xc8\x3a\x35\x37\x2e\x32\x39\x36\x20\x20\x59\xd6\xe1\xbd\xc7\xb6\xc8\x3a\x2d\x30\x2e\x30"
    "\x35\x37\x20\x20\xce\xc2\xb6\xc8\x3a\x2d\x35\x20\x20\xca\xb1\xbc\xe4\x3a\x31\x32\x2d\x30"
    "\x35\x2d\x30\x33\x20\x31\x34\x3a\x30\x37\x3a\x30\x39\r\n";

// The fixture has already started the console, so the file must exist before any frame. An empty
// calibration line means no write failure was reported.
TEST_F(Console25Test, StartCreatesTheEmptyDataRecordFile) {
    ASSERT_TRUE(fs::exists(dataRecord()));
    EXPECT_EQ(fs::file_size(dataRecord()), 0u);
    EXPECT_EQ(console->calibrationLine(), "");
}

TEST_F(Console25Test, RecordLineInGbkOnceRecordingIsOn) {
    frame(kFrame.bytes());
    EXPECT_FALSE(fs::exists(frameRecord()));

    console->startRecording();
    // A frame with a wrong checksum must not even create the file, although recording is on.
    frame(kFrame.withBadChecksum());
    EXPECT_FALSE(fs::exists(frameRecord()));

    frame(kFrame.bytes());
    // Compared with bytes spelled out by hand, so the encoding is checked without relying on
    // encodeGbk.
    EXPECT_EQ(readBytes(frameRecord()), kRecordLineGbk);

    // The time in a line is read when its frame is recorded. The year is cut to two digits and the
    // parts are zero-padded: 2009, 1, 2 becomes 09-01-02.
    now = LocalDateTime{2009, 1, 2, 3, 4, 5};
    frame(Frame().tilts(0, 0).heading(9000).temperature(25).bytes());
    EXPECT_EQ(readBytes(frameRecord()),
              kRecordLineGbk +
                  *encodeGbk("指向东: 90.0  X轴角度:0.000  Y轴角度:0.000  温度:25  "
                             "时间:09-01-02 03:04:05") +
                  "\r\n");
    // Four frames were fed, but the one before recording and the one with the wrong checksum leave
    // no line.
    EXPECT_EQ(console->counts().recordLines, 2u);
    // The data-record file stays empty in this console.
    EXPECT_EQ(fs::file_size(dataRecord()), 0u);
}

TEST_F(Console25Test, RecordFailureIsShownOnceAndNothingWrittenIsLost) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    console->startRecording();
    frame(kFrame.bytes());

    // The record cannot be written: the disk is full.
    const fs::path aside = root / "aside.txt";
    fs::rename(frameRecord(), aside);
    // On Linux /dev/full can be opened, but writing to it fails as on a full disk. The failure
    // therefore comes from the write and not from the open.
    fs::create_symlink("/dev/full", frameRecord());

    frame(Frame().heading(9000).temperature(30).bytes());
    EXPECT_EQ(console->readouts().temperature, "30");
    EXPECT_EQ(console->dial().headingLine, "东: 90.0");
    EXPECT_EQ(console->calibrationLine(), "记录文件写入失败");

    // Once said, the text is not forced back over the calibration line.
    press(Control::HardIronStart);
    frame(kFrame.bytes());
    EXPECT_EQ(console->calibrationLine(), "硬磁数据采集.....");
    // The second failure is counted although its text was not shown again.
    EXPECT_EQ(console->counts().recordFailures, 2u);

    // Writing works again: a new failure is said again.
    fs::remove(frameRecord());
    fs::rename(aside, frameRecord());
    frame(kFrame.bytes());
    // The write succeeded, but the line now holds the button's text and not the failure text, so
    // there is nothing to clear.
    EXPECT_EQ(console->calibrationLine(), "硬磁数据采集.....");
    // The line from before the failure and the newest one. The two frames that failed in between
    // are not written later.
    EXPECT_EQ(readBytes(frameRecord()), kRecordLineGbk + kRecordLineGbk);

    fs::rename(frameRecord(), aside);
    // This time the open fails, since a directory cannot be opened as a file for writing. The
    // success just before is what allows the text to be shown again.
    fs::create_directory(frameRecord());
    frame(kFrame.bytes());
    EXPECT_EQ(console->calibrationLine(), "记录文件写入失败");

    // The failure text goes with the next write that succeeds.
    fs::remove(frameRecord());
    fs::rename(aside, frameRecord());
    frame(kFrame.bytes());
    EXPECT_EQ(console->calibrationLine(), "");
    EXPECT_EQ(readBytes(frameRecord()), kRecordLineGbk + kRecordLineGbk + kRecordLineGbk);
}

// Builds its own console because the fixture's has a folder. Start and exit both report the
// failure, yet neither the frame nor the exit is held up.
TEST(Console25NoFolder, WithoutADriveCFolderFramesStillShow) {
    FakeLink link;
    Console25 console(link, std::nullopt, [] { return LocalDateTime{}; });
    console.start();
    EXPECT_EQ(console.calibrationLine(), "记录文件写入失败");
    console.startRecording();
    const ByteBuffer bytes = Frame().heading(4530).bytes();
    // A span of fixed extent requires the buffer to hold exactly 25 bytes; the link and its length
    // check are bypassed here.
    console.handleFrame(std::span<const std::uint8_t, 25>(bytes.data(), 25));
    EXPECT_EQ(console.dial().headingLine, "东北: 45.3");
    EXPECT_FALSE(console.exit().archive.ok());
}

TEST_F(Console25Test, ExitWritesOneEmptyFactoryLineAndDeletesTheDataRecord) {
    ASSERT_TRUE(appendLine(factoryRecord(), "出厂").ok());
    const ExitReport report = console->exit();
    EXPECT_TRUE(report.factoryRecord.ok());
    EXPECT_TRUE(report.archive.ok());
    // The first CR LF ends the line that was there, and the second is the empty line exit adds.
    EXPECT_EQ(readBytes(factoryRecord()), *encodeGbk("出厂") + "\r\n\r\n");
    EXPECT_FALSE(fs::exists(dataRecord()));
}

TEST_F(Console25Test, Command26KeepsTheDataRecordUnderItsStartTime) {
    console->keepDataRecord();
    // A name taken from the exit time would carry 2012-5-4; the expected one has the start,
    // 2012-5-3 14.07.
    now = LocalDateTime{2012, 5, 4, 1, 2, 3}; // the exit comes after midnight
    const ExitReport report = console->exit();
    EXPECT_TRUE(report.archive.ok());
    EXPECT_FALSE(fs::exists(dataRecord()));
    EXPECT_TRUE(fs::exists(root / platform::pathFromUtf8("罗盘数据记录 2012-5-3 14.07.txt")));
    EXPECT_EQ(readBytes(factoryRecord()), "\r\n");
}

TEST_F(Console25Test, ExitWithAFailingDeleteStillEnds) {
    // Something that cannot be deleted stands under the data-record name.
    fs::remove(dataRecord());
    fs::create_directory(dataRecord());
    // The file inside matters: an empty directory could be deleted like a file, one with content
    // cannot.
    ASSERT_TRUE(appendLine(dataRecord() / "inside.txt", "x").ok());

    const ExitReport report = console->exit();
    EXPECT_TRUE(report.factoryRecord.ok());
    EXPECT_FALSE(report.archive.ok());
    EXPECT_TRUE(fs::exists(dataRecord() / "inside.txt"));
    EXPECT_EQ(readBytes(factoryRecord()), "\r\n");
}

TEST_F(Console25Test, ExitWithAFailingFactoryRecordStillArchives) {
    // A directory under the factory-record name makes the append fail. The rename of the data
    // record must not depend on that result.
    fs::create_directory(factoryRecord());
    console->keepDataRecord();
    const ExitReport report = console->exit();
    EXPECT_FALSE(report.factoryRecord.ok());
    EXPECT_TRUE(report.archive.ok());
    EXPECT_TRUE(fs::exists(root / platform::pathFromUtf8("罗盘数据记录 2012-5-3 14.07.txt")));
}

// Each failure must be reported in its own field, so the first one may not end the exit early.
TEST_F(Console25Test, ExitWithBothFailingStillEnds) {
    fs::create_directory(factoryRecord());
    fs::remove(dataRecord());
    fs::create_directory(dataRecord());
    ASSERT_TRUE(appendLine(dataRecord() / "inside.txt", "x").ok());
    const ExitReport report = console->exit();
    EXPECT_FALSE(report.factoryRecord.ok());
    EXPECT_FALSE(report.archive.ok());
    EXPECT_TRUE(fs::exists(dataRecord() / "inside.txt"));
}

} // namespace
} // namespace compass::testing
