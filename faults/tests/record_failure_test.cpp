// Record files that cannot take a line: the window goes on showing frames,
// says so once, and loses none of the lines written before.
#include "fault_fixture.h"

#include <filesystem>
#include <fstream>

namespace compass::faults {
namespace {

// compass25's frame record as a link to /dev/full: the link is not followed,
// so no write goes anywhere. (compass20's only file is set aside at start when
// it is a link, and its full disk is the next test's.)
TEST(RecordFailure, FrameRecordIsALinkToAFullDevice) {
    const Program program = Program::Compass25;
    TestFolder folder;
    const fs::path record = folder.driveC() / facts(program).recordFile;
    fs::create_symlink("/dev/full", record);
    Simulator sim(program, folder, fullRate(program));
    Console console(program, folder);
    startStreaming(console);

    ASSERT_TRUE(console.waitForFrames(60)) << console.process().errorOutput();
    const WindowControl label = facts(program).failureLabel;
    EXPECT_EQ(console.label(label), kRecordWriteFailed);
    EXPECT_EQ(timesTurnedTo(console, label, kRecordWriteFailed), 1);
    EXPECT_GE(framesShownAfter(console, label, kRecordWriteFailed), 40);
    EXPECT_TRUE(fs::is_symlink(record));
    EXPECT_TRUE(console.process().running());
}

// A disk that fills up in mid-run: the process may write only so many bytes
// into a file, and the write that crosses the limit comes back short.
TEST_P(EachConsole, DiskFullInMidRun) {
    const Program program = GetParam();
    TestFolder folder;
    constexpr int kLimit = 3000;
    Simulator sim(program, folder, fullRate(program));
    Console console(program, folder, {{"--file-size-limit", std::to_string(kLimit)}, {}});
    startStreaming(console);

    const WindowControl label = facts(program).failureLabel;
    ASSERT_TRUE(console.pumpUntil(
        [&] { return framesShownAfter(console, label, kRecordWriteFailed) >= 30; }, 60s))
        << console.process().errorOutput();
    EXPECT_EQ(timesTurnedTo(console, label, kRecordWriteFailed), 1);

    const fs::path file = folder.driveC() / facts(program).recordFile;
    EXPECT_LE(fs::file_size(file), static_cast<std::uintmax_t>(kLimit));
    const RecordFile written = readRecordFile(file);
    EXPECT_GT(written.lines.size(), 10U);
    expectRecordOfShownFrames(console, written);
    EXPECT_TRUE(console.process().running());
}

// The drive-C folder goes away while frames arrive and a file stands in its
// place: no later write can succeed, and the lines in the folder stay whole.
// Once the folder is back, recording goes on and the failure text goes away.
TEST_P(EachConsole, DriveCFolderReplacedByAFile) {
    const Program program = GetParam();
    TestFolder folder;
    Simulator sim(program, folder, fullRate(program));
    Console console(program, folder);
    startStreaming(console);
    ASSERT_TRUE(console.waitForFrames(20)) << console.process().errorOutput();

    const fs::path moved = folder.path() / "C moved";
    fs::rename(folder.driveC(), moved);
    std::ofstream(folder.driveC()) << "not a folder\n";

    const WindowControl label = facts(program).failureLabel;
    ASSERT_TRUE(console.pumpUntil(
        [&] { return framesShownAfter(console, label, kRecordWriteFailed) >= 30; }, 60s))
        << console.process().errorOutput();
    EXPECT_EQ(timesTurnedTo(console, label, kRecordWriteFailed), 1);
    const RecordFile written = readRecordFile(moved / facts(program).recordFile);
    EXPECT_GE(written.lines.size(), 20U);
    expectRecordOfShownFrames(console, written);

    fs::remove(folder.driveC());
    fs::rename(moved, folder.driveC());
    ASSERT_TRUE(console.pumpUntil([&] { return console.label(label).empty(); }, 20s));
    ASSERT_TRUE(console.waitForFrames(20));
    // No frame after the port closes: every line in the file is one whose
    // report came before the click's answer.
    console.click(kPortButton);
    const RecordFile resumed = readRecordFile(folder.driveC() / facts(program).recordFile);
    EXPECT_GE(resumed.lines.size(), written.lines.size() + 10);
    expectRecordOfSomeShownFrames(console, resumed);
}

// The drive-C stand-in cannot be made at all: a file holds its name.
TEST_P(EachConsole, DriveCFolderIsAFile) {
    const Program program = GetParam();
    TestFolder folder;
    const fs::path notAFolder = folder.path() / "C file";
    std::ofstream(notAFolder) << "not a folder\n";
    Simulator sim(program, folder, fullRate(program));
    Console console(program, folder, {{}, notAFolder});
    startStreaming(console);

    ASSERT_TRUE(console.waitForFrames(40)) << console.process().errorOutput();
    const WindowControl label = facts(program).failureLabel;
    EXPECT_EQ(console.label(label), kRecordWriteFailed);
    EXPECT_EQ(timesTurnedTo(console, label, kRecordWriteFailed), 1);
    EXPECT_GE(framesShownAfter(console, label, kRecordWriteFailed), 20);
}

} // namespace
} // namespace compass::faults
