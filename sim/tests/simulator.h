#pragma once

#include "event_wait.h"
#include "link/frame_intake.h"
#include "platform/serial/serial_port.h"
#include "pseudo_terminal.h"
#include "simulator_process.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace compass::testing {

// compass-sim as these tests run it: its reports are waited for while Qt's
// event loop runs the console's reading side.
class Simulator : public SimulatorProcess {
public:
    Simulator(const std::filesystem::path& portsFolder, const QStringList& options)
        : SimulatorProcess(COMPASS_SIM_PATH, portsFolder, strings(options)) {}

    // The next report line, waiting up to `limit` for it.
    std::optional<std::string> nextLine(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::optional<std::string> line;
        pumpEvents([&] { return (line = nextReport(std::chrono::milliseconds(0))).has_value(); },
                   limit);
        return line;
    }

private:
    static std::vector<std::string> strings(const QStringList& options) {
        std::vector<std::string> list;
        for (const QString& option : options) {
            list.push_back(option.toStdString());
        }
        return list;
    }
};

// A console's reading side: the real port and its line reader, the intake
// on every read the port hands over.
class Console {
public:
    Console(const std::filesystem::path& portsFolder, IntakeSettings settings, int baud = 9600)
        : port_(PortResolver(portsFolder, portsFolder / "no-devices")), intake_(settings) {
        port_.setSettings(LineSettings{baud, 'N', 8, LineSettings::StopBits::One});
        port_.setReadHandler([this](LineRead read) {
            takes_.push_back(read.bytes.size());
            results.push_back(intake_.take(std::move(read.bytes)));
        });
    }

    bool open(std::int16_t number = 1) { return port_.open(number).ok(); }
    SerialPort& port() { return port_; }

    // Every read the intake took so far, and its length.
    const std::vector<IntakeResult>& reads() const { return results; }
    const std::vector<std::size_t>& takes() const { return takes_; }
    std::vector<ByteBuffer> frames() const {
        std::vector<ByteBuffer> accepted;
        for (const IntakeResult& result : results) {
            if (result.frame) {
                accepted.emplace_back(result.frame->bytes().begin(), result.frame->bytes().end());
            }
        }
        return accepted;
    }
    bool waitForReads(std::size_t count,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return pumpEvents([&] { return takes().size() >= count; }, limit);
    }

    std::vector<IntakeResult> results;

private:
    SerialPort port_;
    FrameIntake intake_;
    std::vector<std::size_t> takes_;
};

} // namespace compass::testing
