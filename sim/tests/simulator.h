#pragma once

#include "event_wait.h"
#include "link/frame_intake.h"
#include "link/poll_timer.h"
#include "link/serial_port.h"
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

// The port as the intake reads it, keeping the length of every take.
class RecordingSource : public ByteSource {
public:
    explicit RecordingSource(ByteSource& source) : source_(source) {}
    std::int16_t available() override { return source_.available(); }
    ByteBuffer takeAll() override {
        ByteBuffer bytes = source_.takeAll();
        takes.push_back(bytes.size());
        return bytes;
    }
    std::vector<std::size_t> takes;

private:
    ByteSource& source_;
};

// A console's reading side: the real port, the intake on the paced poll tick.
class Console {
public:
    Console(const std::filesystem::path& portsFolder, IntakeSettings settings, int baud = 9600)
        : port_(PortResolver(portsFolder, portsFolder / "no-devices")), recorder_(port_),
          intake_(settings), timer_([this] {
              const auto now = std::chrono::steady_clock::now();
              if (lastTick_) {
                  longestTickGap = std::max(longestTickGap, now - *lastTick_);
              }
              lastTick_ = now;
              results.push_back(intake_.tick(recorder_));
          }) {
        const std::string setting = std::to_string(baud) + ",N,8,1";
        port_.setSettings(setting);
        timer_.setLineSettings(setting);
        timer_.start();
    }

    bool open(std::int16_t number = 1) { return port_.open(number).ok(); }
    SerialPort& port() { return port_; }

    // Every read the intake took so far: its result and its length.
    std::vector<TickResult> reads() const {
        std::vector<TickResult> taken;
        for (const TickResult& result : results) {
            if (result.kind == TickResult::Kind::Accepted ||
                result.kind == TickResult::Kind::WrongLength) {
                taken.push_back(result);
            }
        }
        return taken;
    }
    const std::vector<std::size_t>& takes() const { return recorder_.takes; }
    std::vector<ByteBuffer> frames() const {
        std::vector<ByteBuffer> accepted;
        for (const TickResult& result : results) {
            if (result.kind == TickResult::Kind::Accepted) {
                accepted.push_back(result.frame);
            }
        }
        return accepted;
    }
    bool waitForReads(std::size_t count,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return pumpEvents([&] { return takes().size() >= count; }, limit);
    }

    std::vector<TickResult> results;
    // The longest time between two ticks: a busy machine may hold the poll up.
    std::chrono::steady_clock::duration longestTickGap{};

private:
    std::optional<std::chrono::steady_clock::time_point> lastTick_;
    SerialPort port_;
    RecordingSource recorder_;
    FrameIntake intake_;
    PollTimer timer_;
};

} // namespace compass::testing
