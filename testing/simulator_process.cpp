/*
 * Runs the simulator as a child process and turns its two output streams into things a test can
 * check. Standard output lines collect in one list, which both the one-by-one reader and the
 * whole-history queries fill and share. Standard error is searched at start-up for the link note
 * and printed at the end.
 */
#include "simulator_process.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>

namespace compass::testing {

namespace {

using namespace std::chrono_literals;

std::vector<std::string> withLine(std::vector<std::string> options,
                                  const std::filesystem::path& portsFolder, int port) {
    options.insert(options.end(),
                   {"--ports-folder", portsFolder.string(), "--port", std::to_string(port)});
    return options;
}

// Gives -1 for an empty status too, so a wait that timed out looks the same as death by signal;
// exit(3) gives 3.
int exitCode(std::optional<int> status) {
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

std::string trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

} // namespace

// The notes folder is declared before the process, so it exists when the child starts and outlives
// the process object.
SimulatorProcess::SimulatorProcess(const std::filesystem::path& program,
                                   const std::filesystem::path& portsFolder,
                                   std::vector<std::string> options, int port,
                                   std::vector<std::pair<std::string, std::string>> environment)
    : link_(portsFolder / ("com" + std::to_string(port))),
      process_(program.string(), withLine(std::move(options), portsFolder, port),
               std::move(environment), (notes_.path() / "notes").string(), true) {
    const std::string note = ", linked as " + link_.string();
    // Running out of time does not throw: linked_ stays false, so a test must check ready() before
    // using the link.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until && process_.running()) {
        if (errors().find(note) != std::string::npos) {
            linked_ = true;
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
}

SimulatorProcess::~SimulatorProcess() {
    if (process_.running()) {
        process_.signal(SIGTERM);
        if (!process_.waitExit(10s)) {
            process_.signal(SIGKILL);
            process_.waitExit(5s);
        }
    }
    // Printed after the waits, so that notes written during shutdown are included.
    std::fputs(errors().c_str(), stderr);
}

bool SimulatorProcess::ready() {
    std::error_code ignored;
    return linked_ && std::filesystem::exists(link_, ignored) && running();
}

std::optional<std::string> SimulatorProcess::nextReport(std::chrono::milliseconds wait) {
    // Lines already gathered by reports() are handed out first, without waiting: after it stores
    // three, the next three calls return those.
    if (next_ == lines_.size()) {
        std::optional<std::string> line = process_.readLine(wait);
        if (!line) {
            return std::nullopt;
        }
        lines_.push_back(trimmed(std::move(*line)));
    }
    return lines_[next_++];
}

void SimulatorProcess::readWaiting() {
    while (std::optional<std::string> line = process_.readLine(0ms)) {
        lines_.push_back(trimmed(std::move(*line)));
    }
}

// The reference is to the live list, which later reads extend.
const std::vector<std::string>& SimulatorProcess::reports() {
    readWaiting();
    return lines_;
}

bool SimulatorProcess::reported(std::string_view start) {
    for (const std::string& line : reports()) {
        if (line.starts_with(start)) {
            return true;
        }
    }
    return false;
}

std::string SimulatorProcess::output() {
    std::string text;
    for (const std::string& line : reports()) {
        text += line + "\n";
    }
    return text;
}

int SimulatorProcess::end(int signal) {
    process_.signal(signal);
    return exitCode(process_.waitExit(10s));
}

int SimulatorProcess::finish() {
    return exitCode(process_.waitExit(10s));
}

} // namespace compass::testing
