/*
 * Runs a program as a child and talks to it line by line over two pipes. The constructor prepares
 * everything it can before the fork, and the parent then keeps one end of each pipe. Output
 * collects in a buffer from which readLine cuts lines. Only waitExit collects the ended child, and
 * it keeps the status; running, signal and the destructor all go through it, so no signal is sent
 * to a process already collected.
 */
#include "child_process.h"

#include "test_folder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace compass::testing {

ChildProcess::ChildProcess(std::string program, std::vector<std::string> arguments,
                           std::vector<std::pair<std::string, std::string>> environment,
                           std::string stderrFile, bool punctual, bool asNobody)
    : stderrFile_(std::move(stderrFile)) {
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps the spare pipe ends out of the new program; otherwise it would hold the
    // write end of its own input and never see that input end. The copies made by dup2 do not
    // carry the flag.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    if (asNobody && ::geteuid() == 0) {
        namespace fs = std::filesystem;
        programCopy_.emplace();
        const fs::path copy = programCopy_->path() / fs::path(program).filename();
        fs::copy_file(program, copy);
        // Execute permission on the folder lets nobody reach the copy by its name without being
        // able to list the folder.
        fs::permissions(programCopy_->path(), fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(copy, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        program = copy.string();
    }
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of argv, so argv must not change after this. execv
    // needs the null at the end.
    std::vector<char*> args;
    for (auto& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("no fork");
    }
    if (pid_ == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        // Opened before the change of user, so the file need not be writable for nobody.
        const int err = ::open(stderrFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (err >= 0) {
            ::dup2(err, STDERR_FILENO);
        }
        for (const auto& [name, value] : environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        // Its own process group, so that a signal to the test's group leaves it alone.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (punctual) {
            // On time also on a busy machine, where an ordinary process may wait
            // tens of milliseconds for a processor. Refused without the
            // privilege, which only makes the tests less patient with a busy host.
            const sched_param priority{1};
            ::sched_setscheduler(0, SCHED_FIFO, &priority);
        }
        // Comes after the steps that may need the superuser's rights. Exit status 126 means the
        // change of user failed, 127 that the program could not be started.
        if (asNobody && !becomeNobody()) {
            ::_exit(126);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The child's ends are closed in the parent above, so a read can report the end of output once
    // no other process holds the write end.
    input_ = toChild[1];
    output_ = fromChild[0];
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        // Collects the killed child, which would otherwise stay behind as a zombie.
        waitExit(5s);
    }
    if (input_ >= 0) {
        ::close(input_);
    }
    if (output_ >= 0) {
        ::close(output_);
    }
}

void ChildProcess::sendLine(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        // A pipe may take only part of the text, so the loop goes on from the first byte not yet
        // written.
        const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("the child took no input: " + line);
        }
        done += static_cast<std::size_t>(n);
    }
}

void ChildProcess::closeInput() {
    if (input_ >= 0) {
        ::close(input_);
        // Keeps the destructor from closing the same number again, which might by then belong to
        // another file.
        input_ = -1;
    }
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Looks in the buffer before waiting. If one read brings "a\nb\n", this call returns "a"
        // and the next returns "b" without touching the pipe.
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        if (outputEnded_) {
            return std::nullopt;
        }
        // A wait of zero still takes in what is there already.
        const auto left = std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            until - std::chrono::steady_clock::now()));
        pollfd fd{output_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            // Nothing came, or the poll was interrupted. With time left the loop works out the
            // remainder and polls again, so an interruption does not cut the wait short.
            if (left.count() == 0) {
                return std::nullopt;
            }
            continue;
        }
        char chunk[65536];
        const ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0) {
            outputEnded_ = true;
        }
    }
}

void ChildProcess::signal(int signalNumber) {
    if (running()) {
        ::kill(pid_, signalNumber);
    }
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!status_) {
        int status = 0;
        struct rusage usage {};
        // WNOHANG returns at once, so the loop can keep its own deadline, and a wait of zero
        // checks exactly once. wait4 also gives the resource use of this one child, with peak
        // memory in KiB on Linux.
        const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) {
            status_ = status;
            peakMemoryKib_ = usage.ru_maxrss;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    return status_;
}

bool ChildProcess::running() {
    return pid_ > 0 && !waitExit(0ms);
}

std::string ChildProcess::errorOutput() const {
    return readBytes(stderrFile_);
}

} // namespace compass::testing
