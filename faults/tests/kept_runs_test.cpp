// Two runs started in the same minute, both kept: both data-record files
// survive, under distinct names.
#include "fault_fixture.h"
#include "platform/utf8_path.h"

namespace compass::faults {
namespace {

// Both runs go through the same clicks, keep then exit, but only the first has a simulator feeding
// it. That difference shows whose lines ended up in which file.
TEST_P(EachConsole, TwoKeptRunsInOneMinute) {
    const Program program = GetParam();
    TestFolder folder;
    // A fixed clock gives both runs the same stamp even if the test itself crosses a minute: 14:07
    // on 2012-05-03 becomes "2012-5-3 14.07" in the name, and the second run has to take " (2)".
    const std::vector<std::string> sameMinute{"--date", "2012-05-03T14:07"};
    std::size_t firstRunLines = 0;
    {
        Simulator sim(program, folder, fullRate(program));
        Console console(program, folder, {sameMinute, {}});
        startStreaming(console);
        ASSERT_TRUE(console.waitForFrames(10)) << console.process().errorOutput();
        console.click(kKeepRecord);
        console.click(kExitButton);
        ASSERT_TRUE(console.process().waitExit(20s)) << console.process().errorOutput();
        // Counted after the exit, while the console object still holds its reads; it serves below
        // as a lower bound for the first file's lines.
        firstRunLines = goodFramesRead(console).size();
    }
    {
        Console console(program, folder, {sameMinute, {}});
        console.click(kKeepRecord);
        console.click(kExitButton);
        ASSERT_TRUE(console.process().waitExit(20s)) << console.process().errorOutput();
    }

    const fs::path first =
        folder.driveC() / platform::pathFromUtf8("罗盘数据记录 2012-5-3 14.07.txt");
    const fs::path second =
        folder.driveC() / platform::pathFromUtf8("罗盘数据记录 2012-5-3 14.07 (2).txt");
    ASSERT_TRUE(fs::exists(first));
    ASSERT_TRUE(fs::exists(second));
    // Keeping renames the record at exit, so nothing may be left under the plain name.
    EXPECT_FALSE(fs::exists(folder.driveC() / platform::pathFromUtf8("罗盘数据记录.txt")));
    if (program == Program::Compass20) {
        // The first run logged its frames; the second saw none.
        EXPECT_GE(readRecordFile(first).lines.size(), firstRunLines);
        EXPECT_EQ(fs::file_size(second), 0U);
    } else {
        EXPECT_EQ(fs::file_size(first), 0U);
        EXPECT_EQ(fs::file_size(second), 0U);
    }
}

} // namespace
} // namespace compass::faults
