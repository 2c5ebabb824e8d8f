#pragma once

#include "window_helpers.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace compass::testing {

// compass-sim in a process of its own, its line linked as com<port> in a
// ports folder of the test. Its notes go to the test's own error output; what
// it reports is read from its standard output.
class SimulatorProcess {
public:
    // `options` come first, such as {"--protocol", "20", "--fps", "20"}.
    SimulatorProcess(const QString& program, const std::filesystem::path& portsFolder, int port,
                     QStringList options)
        : link_(portsFolder / ("com" + std::to_string(port))) {
        options << "--port" << QString::number(port) << "--ports-folder"
                << QString::fromStdString(portsFolder.string());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, options);
    }
    ~SimulatorProcess() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Whether it runs and has linked its line, waiting up to `ms` for that.
    bool ready(int ms) {
        return process_.waitForStarted(ms) &&
               waitUntil(
                   [&] {
                       std::error_code ignored;
                       return std::filesystem::exists(link_, ignored) ||
                              process_.state() == QProcess::NotRunning;
                   },
                   ms) &&
               process_.state() == QProcess::Running;
    }

    // Everything it has reported so far.
    const std::string& output() {
        output_ += process_.readAllStandardOutput().toStdString();
        return output_;
    }
    // Its report lines so far, such as "A2 | ok SingleOutput".
    std::vector<std::string> reports() {
        std::vector<std::string> lines;
        const std::string& text = output();
        std::size_t from = 0;
        for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
            lines.push_back(text.substr(from, end - from));
        }
        return lines;
    }
    // Whether a report line begins with `start`.
    bool reported(std::string_view start) {
        for (const std::string& line : reports()) {
            if (line.starts_with(start)) {
                return true;
            }
        }
        return false;
    }

private:
    std::filesystem::path link_;
    QProcess process_;
    std::string output_;
};

} // namespace compass::testing
