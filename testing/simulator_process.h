#pragma once

#include "child_process.h"
#include "test_folder.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace compass::testing {

// compass-sim in a process of its own, its line linked as com<port> in a ports
// folder of the test. The constructor returns once the simulator's own note
// says the line is linked (a link that a killed simulator left behind may
// lead to another program's device until then), or once it has ended. Its
// report lines are read from its standard output; its notes are kept and
// passed on to the test's error output at the end.
class SimulatorProcess {
public:
    // `options` such as {"--protocol", "20", "--fps", "20"}.
    SimulatorProcess(const std::filesystem::path& program, const std::filesystem::path& portsFolder,
                     std::vector<std::string> options, int port = 1,
                     std::vector<std::pair<std::string, std::string>> environment = {});
    ~SimulatorProcess(); // ends it as Ctrl-C would, or kills it
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Linked and still running.
    bool ready();
    bool running() { return process_.running(); }
    const std::filesystem::path& link() const { return link_; }

    // The next report line, such as "A2 | ok SingleOutput", waiting up to `wait`.
    std::optional<std::string> nextReport(std::chrono::milliseconds wait);
    // Every report line so far.
    const std::vector<std::string>& reports();
    // Whether a report line so far begins with `start`.
    bool reported(std::string_view start);
    // Every report so far, one line each.
    std::string output();
    // Its notes (standard error) so far.
    std::string errors() const { return process_.errorOutput(); }

    // Sends the signal and waits for the end: the exit code, -1 after a crash.
    int end(int signal);
    // Waits for it to end by itself: the exit code, -1 after a crash.
    int finish();

    ChildProcess& process() { return process_; }

private:
    void readWaiting();

    TestFolder notes_;
    std::filesystem::path link_;
    ChildProcess process_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    bool linked_ = false;
};

} // namespace compass::testing
