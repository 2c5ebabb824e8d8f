// The console killed outright while frames stream in at full rate: its record
// file holds whole lines only, each the record of a frame the window showed.
#include "fault_fixture.h"

#include <csignal>
#include <random>
#include <sys/wait.h>

namespace compass::faults {
namespace {

TEST_P(EachConsole, KilledWhileFramesStreamIn) {
    const Program program = GetParam();
    TestFolder folder;
    Simulator sim(program, folder, fullRate(program));
    std::mt19937 random(7);
    std::size_t linesBefore = 0;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        Console console(program, folder);
        startStreaming(console);
        const int frames = std::uniform_int_distribution<int>(30, 120)(random);
        ASSERT_TRUE(console.waitForFrames(frames)) << console.process().errorOutput();
        console.process().signal(SIGKILL);
        const auto status = console.process().waitExit(10s);
        ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
        // Everything it reported before it died: on a busy machine several
        // frames may have been shown since the test last looked.
        console.pump(10s);

        // compass25 appends to its frame record across runs; compass20's next
        // start sets the lines of a killed run aside under a recovery name.
        const RecordFile record = readRecordFile(folder.driveC() / facts(program).recordFile);
        ASSERT_TRUE(record.readable);
        EXPECT_TRUE(record.wholeLines);
        RecordFile thisRun = record;
        thisRun.lines.erase(thisRun.lines.begin(),
                            thisRun.lines.begin() + static_cast<std::ptrdiff_t>(linesBefore));
        linesBefore = program == Program::Compass25 ? record.lines.size() : 0;
        // The last line may be one the window had no time to draw.
        const auto shown = goodFramesRead(console);
        ASSERT_GE(thisRun.lines.size(), shown.size());
        ASSERT_LE(thisRun.lines.size(), shown.size() + 1);
        if (thisRun.lines.size() > shown.size()) {
            EXPECT_TRUE(wellFormedRecord(program, thisRun.lines.back())) << thisRun.lines.back();
            thisRun.lines.pop_back();
        }
        expectRecordOfShownFrames(console, thisRun);
    }
    if (program == Program::Compass20) {
        int recovered = 0;
        for (const auto& entry : fs::directory_iterator(folder.driveC())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("罗盘数据记录 恢复 ")) {
                ++recovered;
                const RecordFile kept = readRecordFile(entry.path());
                EXPECT_TRUE(kept.wholeLines) << name;
                EXPECT_GE(kept.lines.size(), 30U) << name;
            }
        }
        EXPECT_EQ(recovered, 2); // the first two runs; the third is still under the plain name
    }
}

} // namespace
} // namespace compass::faults
