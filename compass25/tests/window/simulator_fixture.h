#pragma once

#include "simulator_process.h"
#include "test_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace compass::testing {

// The real window against compass-sim over a pseudo-terminal: the simulator
// linked as port 1 in a ports folder of the test, and a drive-C folder of the
// test. The simulator outlives the window, the console and the port of a
// derived fixture.
class WithSimulator : public ::testing::Test {
protected:
    void startSimulator(std::vector<std::string> options) {
        sim =
            std::make_unique<SimulatorProcess>(COMPASS_SIM_PATH, portsFolder(), std::move(options));
        ASSERT_TRUE(sim->ready()) << "the simulator did not link its line";
    }

    const std::filesystem::path& portsFolder() const { return ports.path(); }
    const std::filesystem::path& driveC() const { return root.path(); }
    std::string simOutput() { return sim->output(); }

    TestFolder ports;
    TestFolder root;
    std::unique_ptr<SimulatorProcess> sim;
};

} // namespace compass::testing
