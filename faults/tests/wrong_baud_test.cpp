// A module at 38400 baud and a console left at its 9600: the commonest real
// fault. What the console's port reads of the module's frames is too short
// to be one, so every read is a wrong length, nothing reaches a file, and
// once the technician picks the module's rate the frames come through.
#include "fault_fixture.h"

namespace compass::faults {
namespace {

TEST_P(EachConsole, WrongBaudRateShowsOnlyErrorsUntilTheRateIsPicked) {
    const Program program = GetParam();
    TestFolder folder;
    // Frames far apart: a read never holds the bytes of two.
    Simulator sim(program, folder, {"--baud", "38400", "--fps", "10"});
    Console console(program, folder);
    if (const auto record = facts(program).recordButton) {
        console.click(*record);
    }
    console.click(kPortButton); // at the window's 9600
    ASSERT_EQ(console.caption(kPortButton), kClosePort);

    ASSERT_TRUE(console.pumpUntil([&] { return console.reads().size() >= 20; }, 20s))
        << sim.process().errorOutput();
    for (const Read& read : console.reads()) {
        EXPECT_LT(static_cast<int>(read.bytes.size()), frameLength(program));
    }
    EXPECT_EQ(console.shownFrames(), 0);
    if (program == Program::Compass25) {
        EXPECT_EQ(console.label(kAddressLine), "数据接收错误");
    }
    const fs::path record = folder.driveC() / fs::u8path(facts(program).recordFile);
    EXPECT_TRUE(!fs::exists(record) || fs::file_size(record) == 0);
    const std::string said = sim.process().errorOutput();
    EXPECT_NE(said.find("set to 9600 baud; this module sends at 38400"), std::string::npos) << said;

    console.chooseBaud("38400");
    ASSERT_TRUE(console.waitForFrames(20)) << sim.process().errorOutput();
    EXPECT_TRUE(
        console.pumpUntil([&] { return fs::exists(record) && fs::file_size(record) > 0; }, 10s));
}

} // namespace
} // namespace compass::faults
