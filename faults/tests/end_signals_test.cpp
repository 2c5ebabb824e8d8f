// The desktop's end: SIGTERM, SIGHUP or SIGINT while frames stream in closes
// the window as its close box does, through the event loop, so every line in
// the record file is whole. A second signal while the first still waits on a
// stuck window thread ends the process by the signal's default action.
#include "fault_fixture.h"
#include "platform/utf8_path.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>

namespace compass::faults {
namespace {

// Whether the process still has a handler of its own for `signalNumber`
// (the caught-signals mask of /proc/<pid>/status).
bool catches(pid_t pid, int signalNumber) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:")) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signalNumber - 1)) & 1U;
        }
    }
    return false;
}

struct SignalCase {
    const char* name;
    Program program;
    int signalNumber;
};

class EndSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndSignal, ClosesTheWindowWithEveryLineWhole) {
    const SignalCase& c = GetParam();
    TestFolder folder;
    Simulator sim(c.program, folder, fullRate(c.program));
    Console console(c.program, folder);
    ASSERT_TRUE(catches(console.process().pid(), c.signalNumber));
    startStreaming(console);
    ASSERT_TRUE(console.waitForFrames(40)) << console.process().errorOutput();

    console.process().signal(c.signalNumber);
    ASSERT_TRUE(console.pumpUntil([&] { return !console.process().running(); }, 20s));
    const auto status = console.process().waitExit(0ms);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    expectModestMemory(console);

    const RecordFile record = readRecordFile(folder.driveC() / facts(c.program).recordFile);
    if (c.program == Program::Compass20) {
        // The window's closing ran compass20's exit: the unkept file is gone.
        EXPECT_FALSE(record.readable);
        return;
    }
    // compass25's close box leaves its files as they are.
    ASSERT_TRUE(record.readable);
    EXPECT_TRUE(record.wholeLines);
    EXPECT_GE(record.lines.size(), 40U);
    for (const std::string& line : record.lines) {
        EXPECT_TRUE(wellFormedRecord(c.program, line)) << line;
    }
    EXPECT_TRUE(fs::exists(folder.driveC() / platform::pathFromUtf8("罗盘数据记录.txt")));
}

const SignalCase kSignals[] = {
    {"Term25", Program::Compass25, SIGTERM}, {"Hup25", Program::Compass25, SIGHUP},
    {"Int25", Program::Compass25, SIGINT},   {"Term20", Program::Compass20, SIGTERM},
    {"Hup20", Program::Compass20, SIGHUP},   {"Int20", Program::Compass20, SIGINT},
};

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::ValuesIn(kSignals),
                         [](const auto& entry) { return std::string(entry.param.name); });

TEST_P(EachConsole, SecondSignalEndsAStuckWindow) {
    const Program program = GetParam();
    TestFolder folder;
    Console console(program, folder);
    const pid_t pid = console.process().pid();
    console.block();

    console.process().signal(SIGTERM);
    // The first one is taken, and waits for the stuck event loop.
    ASSERT_TRUE(console.pumpUntil([&] { return !catches(pid, SIGTERM); }, 20s));
    EXPECT_TRUE(console.process().running());

    console.process().signal(SIGTERM);
    ASSERT_TRUE(console.pumpUntil([&] { return !console.process().running(); }, 20s));
    const auto status = console.process().waitExit(0ms);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
}

} // namespace
} // namespace compass::faults
