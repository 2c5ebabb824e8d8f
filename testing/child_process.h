#pragma once

#include "test_folder.h"

#include <chrono>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace compass::testing {

using namespace std::chrono_literals;

// The user nobody, for tests of what an ordinary user may not do.
inline constexpr uid_t kNobodyUser = 65534;
inline constexpr gid_t kNobodyGroup = 65534;

// In a child about to run a check: the superuser becomes nobody, with no
// group of its own left over (root's groups would still open what the
// check must not). False when that failed; anyone else stays who they are.
inline bool becomeNobody() {
    return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(kNobodyGroup) == 0 &&
                                ::setuid(kNobodyUser) == 0);
}

// A program the test starts, with its standard input and output on pipes and
// its standard error in a file, so that a failing test can show it. It ends
// with the test, also when the test itself crashes.
class ChildProcess {
public:
    // `punctual`: run it under the real-time scheduler where the system allows,
    // for a program that paces bytes. `asNobody`: run it as the user nobody
    // when the test runs as the superuser, who may read and change anything.
    ChildProcess(std::string program, std::vector<std::string> arguments,
                 std::vector<std::pair<std::string, std::string>> environment,
                 std::string stderrFile, bool punctual = false, bool asNobody = false);
    ~ChildProcess(); // kills a child that still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    void sendLine(const std::string& line);
    void closeInput();

    // The next line of its output, waiting up to `wait`; empty at the end of
    // its output or when the wait runs out.
    std::optional<std::string> readLine(std::chrono::milliseconds wait);

    void signal(int signalNumber);
    // The exit status as waitpid gives it, waiting up to `wait`; empty while
    // the child still runs.
    std::optional<int> waitExit(std::chrono::milliseconds wait);
    bool running();
    // The most memory it held at once, in KiB; known once it has ended.
    std::optional<long> peakMemoryKib() const { return peakMemoryKib_; }

    std::string errorOutput() const;

private:
    // The build folder may lie where nobody cannot reach (a home folder, a
    // private checkout), so nobody runs a copy in a folder open to all.
    std::optional<TestFolder> programCopy_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string stderrFile_;
    std::string buffer_;
    std::optional<long> peakMemoryKib_;
    bool outputEnded_ = false;
    std::optional<int> status_;
};

} // namespace compass::testing
