#pragma once

#include "simulator_process.h"

#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

namespace compass::testing {

// The real window against compass-sim over a pseudo-terminal: the simulator
// linked as port 1 in a ports folder of the test, and a drive-C folder of the
// test. The simulator outlives the window, the console and the port of a
// derived fixture.
class WithSimulator : public ::testing::Test {
protected:
    void startSimulator(QStringList options) {
        const QString program = QString::fromUtf8(COMPASS_SIM_PATH);
        ASSERT_FALSE(program.isEmpty()) << "compass-sim was not built";
        sim = std::make_unique<SimulatorProcess>(program, portsFolder(), 1, std::move(options));
        ASSERT_TRUE(sim->ready(5000)) << "the simulator did not link its line";
    }

    std::filesystem::path portsFolder() const { return ports.path().toStdString(); }
    std::filesystem::path driveC() const { return root.path().toStdString(); }
    std::string simOutput() { return sim->output(); }

    QTemporaryDir ports;
    QTemporaryDir root;
    std::unique_ptr<SimulatorProcess> sim;
};

} // namespace compass::testing
