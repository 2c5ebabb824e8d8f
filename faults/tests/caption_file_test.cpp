// compass20's caption file as something that is not a caption: a FIFO that
// nobody writes, a link to an endless device or to a file elsewhere, a file
// far longer than a title bar. The window comes up with its design caption
// and runs as usual.
#include "fault_fixture.h"

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>

namespace compass::faults {
namespace {

constexpr const char* kDesignCaption = "新TRX-5120电子罗盘校准输出软件2.1";

struct CaptionCase {
    const char* name;
    std::function<void(const fs::path& caption, const fs::path& outside)> make;
    bool noteOnStderr; // the file was too long
};

class HostileCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(HostileCaption, WindowKeepsItsDesignCaption) {
    TestFolder folder;
    const fs::path programFiles = folder.driveC() / "Program Files";
    fs::create_directories(programFiles);
    const fs::path outside = folder.path() / "outside.txt";
    std::ofstream(outside) << "Outside caption\r\n";
    GetParam().make(programFiles / "compass.txt", outside);

    Simulator sim(Program::Compass20, folder, fullRate(Program::Compass20));
    Console console(Program::Compass20, folder);
    EXPECT_EQ(console.title(), kDesignCaption);
    startStreaming(console);
    ASSERT_TRUE(console.waitForFrames(20)) << console.process().errorOutput();
    EXPECT_EQ(console.close(), std::optional<int>(0));
    expectModestMemory(console);

    const std::string errors = console.process().errorOutput();
    EXPECT_EQ(errors.find("compass.txt") != std::string::npos, GetParam().noteOnStderr) << errors;
}

const CaptionCase kCaptions[] = {
    {"Fifo", [](const fs::path& c, const fs::path&) { ASSERT_EQ(::mkfifo(c.c_str(), 0644), 0); },
     false},
    {"LinkToDevZero",
     [](const fs::path& c, const fs::path&) { fs::create_symlink("/dev/zero", c); }, false},
    {"LinkToDevUrandom",
     [](const fs::path& c, const fs::path&) { fs::create_symlink("/dev/urandom", c); }, false},
    {"LinkToAFileElsewhere", [](const fs::path& c, const fs::path& o) { fs::create_symlink(o, c); },
     false},
    {"TwentyMebibytes",
     [](const fs::path& c, const fs::path&) {
         std::ofstream out(c, std::ios::binary);
         const std::string line(1022, 'A');
         for (int k = 0; k < 20 * 1024; ++k) {
             out << line << "\r\n";
         }
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Files, HostileCaption, ::testing::ValuesIn(kCaptions),
                         [](const auto& entry) { return std::string(entry.param.name); });

// The one long line of a bench's caption still fits.
TEST(CaptionFile, LongCaptionWithinTheLimitIsShown) {
    TestFolder folder;
    const fs::path programFiles = folder.driveC() / "Program Files";
    fs::create_directories(programFiles);
    const std::string caption(4094, 'B');
    std::ofstream(programFiles / "compass.txt", std::ios::binary) << caption << "\r\n";
    Console console(Program::Compass20, folder);
    EXPECT_EQ(console.title(), caption);
    EXPECT_EQ(console.close(), std::optional<int>(0));
}

} // namespace
} // namespace compass::faults
