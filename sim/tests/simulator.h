#pragma once

#include "link/frame_intake.h"
#include "link/poll_timer.h"
#include "link/serial_port.h"
#include "pseudo_terminal.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <vector>

namespace compass::testing {

// compass-sim running in a process of its own, linked into a ports folder.
class Simulator {
public:
    // Its standard error is kept for errors() and goes to the test's at the end.
    Simulator(const std::filesystem::path& portsFolder, QStringList options, int port = 1)
        : link_(portsFolder / ("com" + std::to_string(port))) {
        options << "--ports-folder" << QString::fromStdString(portsFolder.string()) << "--port"
                << QString::number(port);
        process_.setChildProcessModifier([] {
            // Ends with the test, also when the test itself crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Paces its bytes on time also on a busy machine, where an ordinary
            // process may wait tens of milliseconds for a processor and the
            // settle rule would take its frames apart. Refused without the
            // privilege, which only makes the tests less patient with a busy host.
            const sched_param priority{1};
            ::sched_setscheduler(0, SCHED_FIFO, &priority);
        });
        process_.start(COMPASS_SIM, options);
        process_.waitForStarted();
        // Its first note names the line once it is linked: a link left by one
        // that was killed may meanwhile lead to another program's device.
        pumpEvents([this] { return linked() || process_.state() == QProcess::NotRunning; });
    }
    ~Simulator() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
        std::fputs(errors().c_str(), stderr);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool ready() { return linked() && std::filesystem::exists(link_) && running(); }
    bool running() const { return process_.state() == QProcess::Running; }
    const std::filesystem::path& link() const { return link_; }

    // The next report line, waiting up to `limit` for it.
    std::optional<std::string> nextLine(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        if (!pumpEvents([this] { return process_.canReadLine(); }, limit)) {
            return std::nullopt;
        }
        return process_.readLine().trimmed().toStdString();
    }

    // What it wrote to standard error so far, when kept.
    std::string errors() {
        errors_ += process_.readAllStandardError().toStdString();
        return errors_;
    }

    // Waits for the simulator to end by itself; its exit code, or -1 after a crash.
    int finish() {
        process_.waitForFinished(10000);
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    // Sends the signal, if it still runs, and waits for the end; the exit
    // code, or -1 after a crash.
    int end(int signal) {
        if (process_.state() == QProcess::Running && process_.processId() > 0) {
            ::kill(static_cast<pid_t>(process_.processId()), signal);
        }
        process_.waitForFinished(10000);
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    bool linked() { return errors().find(", linked as ") != std::string::npos; }

    std::filesystem::path link_;
    QProcess process_;
    std::string errors_;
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
