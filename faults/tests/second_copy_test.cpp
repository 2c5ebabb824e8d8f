// A second console started on the drive-C folder of a running one: it ends
// at once with status 1, names the holder, and the first one's files go on
// as if nothing had happened.
#include "fault_fixture.h"

#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace compass::faults {
namespace {

std::map<std::string, std::string> folderBytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

TEST_P(EachConsole, ASecondCopyOnTheSameFolderEndsAndTouchesNothing) {
    const Program program = GetParam();
    TestFolder folder;
    Simulator sim(program, folder, fullRate(program));
    Console first(program, folder);
    startStreaming(first);
    ASSERT_TRUE(first.waitForFrames(10)) << first.process().errorOutput();
    const std::string recordFile = facts(program).recordFile;
    const auto before = folderBytes(folder.driveC());
    ASSERT_TRUE(before.contains(recordFile));
    ASSERT_FALSE(before.at(recordFile).empty());

    const std::string holder = (program == Program::Compass25 ? "compass25" : "compass20") +
                               std::string(" (pid ") + std::to_string(first.process().pid()) + ")";
    for (Program other : {Program::Compass25, Program::Compass20}) {
        SCOPED_TRACE(programPath(other));
        auto environment = qtEnvironment(folder);
        environment.emplace_back("COMPASS_ROOT", folder.driveC().string());
        const fs::path errors = folder.path() / "second.err";
        fs::remove(errors);
        ChildProcess second(programPath(other), {}, environment, errors.string());
        std::optional<int> status;
        // The first window keeps reporting while the second one runs.
        ASSERT_TRUE(
            first.pumpUntil([&] { return (status = second.waitExit(0ms)).has_value(); }, 60s));
        ASSERT_TRUE(WIFEXITED(*status)) << second.errorOutput();
        EXPECT_EQ(WEXITSTATUS(*status), 1) << second.errorOutput();
        const std::string said = second.errorOutput();
        EXPECT_NE(said.find(holder), std::string::npos) << said;
        EXPECT_NE(said.find(folder.driveC().string()), std::string::npos) << said;
        EXPECT_NE(said.find("COMPASS_ROOT"), std::string::npos) << said;
    }

    // The first one's files are all there, each as it was; the record file
    // only grew at its end, and it goes on growing.
    const auto after = folderBytes(folder.driveC());
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(after.contains(name)) << name;
        if (name == recordFile) {
            EXPECT_TRUE(after.at(name).starts_with(bytes)) << name;
        } else {
            EXPECT_EQ(after.at(name), bytes) << name;
        }
    }
    const std::size_t sizeAfter = after.at(recordFile).size();
    ASSERT_TRUE(first.pumpUntil(
        [&] { return fs::file_size(folder.driveC() / fs::u8path(recordFile)) > sizeAfter; }, 20s));
    const RecordFile record = readRecordFile(folder.driveC() / fs::u8path(recordFile));
    // A line may be written a moment before its frame's report comes.
    first.pumpUntil([&] { return goodFramesRead(first).size() >= record.lines.size(); }, 10s);
    expectRecordOfShownFrames(first, record);
}

} // namespace
} // namespace compass::faults
