// The module unplugged while the port is open, and plugged back: the port
// closes with "串口不存在", the console stays idle, and one click opens it again.
#include "fault_fixture.h"
#include "private_terminals.h"

namespace compass::faults {
namespace {

struct Unplug {
    const char* name;
    bool cleanly; // the simulator removes its link, as a driver removes a pulled adapter's node
};

void PrintTo(const Unplug& unplug, std::ostream* out) {
    *out << unplug.name;
}

class UnplugTest : public ::testing::TestWithParam<std::tuple<Program, Unplug>> {};

TEST_P(UnplugTest, PortClosesAndOpensAgainWhenTheDeviceIsBack) {
    // The killed simulator's terminal must be free for the next one alone.
    if (!testing::inPrivateTerminals()) {
        return;
    }
    const auto [program, unplug] = GetParam();
    // A port number whose fallback devices (/dev/ttyS199 and the like) no
    // machine has, so that without the link it names nothing.
    constexpr int kPort = 200;
    TestFolder folder;
    auto sim = std::make_unique<Simulator>(program, folder, fullRate(program), kPort);
    Console console(program, folder);
    console.type(kPortNumber, std::to_string(kPort));
    startStreaming(console);
    ASSERT_TRUE(console.waitForFrames(20)) << console.process().errorOutput();

    unplug.cleanly ? sim->stop() : sim->kill();
    const WindowControl label = kPortLine;
    ASSERT_TRUE(console.pumpUntil([&] { return console.label(label) == kPortNotFound; }, 10s))
        << console.process().errorOutput();
    EXPECT_EQ(console.caption(kPortButton), kOpenPort);

    // A port left open on a vanished device is reported by the event loop
    // again and again; a closed one is quiet.
    const long long before = console.socketEvents();
    console.pump(1s);
    EXPECT_LT(console.socketEvents() - before, 50);
    EXPECT_TRUE(console.process().running());

    // While the module is away, a click finds no port and says so. (A link left
    // behind may lead to a line another program has opened since, which then
    // opens, as any named device would.)
    if (unplug.cleanly) {
        console.click(kPortButton);
        EXPECT_EQ(console.label(label), kPortNotFound);
        ASSERT_EQ(console.caption(kPortButton), kOpenPort);
    }

    sim = std::make_unique<Simulator>(program, folder, fullRate(program), kPort);
    if (unplug.cleanly) {
        // The click above ended the wait for the device: a click opens it.
        console.click(kPortButton);
        EXPECT_EQ(console.caption(kPortButton), kClosePort);
    } else {
        // Still waiting: the same link comes back, and the port opens by itself.
        EXPECT_TRUE(
            console.pumpUntil([&] { return console.caption(kPortButton) == kClosePort; }, 20s))
            << console.label(label);
    }
    EXPECT_TRUE(console.waitForFrames(20))
        << console.label(label) << "\n"
        << console.process().errorOutput() << sim->process().errorOutput();
}

std::string unplugName(const ::testing::TestParamInfo<std::tuple<Program, Unplug>>& param) {
    return std::string(std::get<0>(param.param) == Program::Compass25 ? "compass25_"
                                                                      : "compass20_") +
           std::get<1>(param.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnplugTest,
    ::testing::Combine(::testing::Values(Program::Compass25, Program::Compass20),
                       ::testing::Values(Unplug{"LinkRemoved", true}, Unplug{"ModuleDied", false})),
    unplugName);

} // namespace
} // namespace compass::faults
