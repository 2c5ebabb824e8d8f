#include "platform/serial/line_reader.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace compass {
namespace {

using namespace std::chrono_literals;

// Voluntary context switches of every thread of this process but the
// calling one, from /proc/self/task/<id>/status: how often they went to
// sleep and were woken again.
long long wakeupsOfOtherThreads() {
    long long total = 0;
    const std::string self = std::to_string(::gettid());
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return 0;
    }
    while (const dirent* entry = ::readdir(tasks)) {
        const std::string id = entry->d_name;
        if (id == "." || id == ".." || id == self) {
            continue;
        }
        std::ifstream status("/proc/self/task/" + id + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                total += std::stoll(line.substr(line.find(':') + 1));
            }
        }
    }
    ::closedir(tasks);
    return total;
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A reader on a line where nothing arrives (the slave side of a
// pseudo-terminal nobody writes to): it should sleep in poll() throughout.
// Reports its wakeups a second and the process's CPU in % of one core.
void IdleLineReader(benchmark::State& state) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const int line = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    ::tcgetattr(line, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(line, TCSANOW, &settings);
    LineReader reader(line, static_cast<int>(state.range(0)), [] {});
    std::this_thread::sleep_for(100ms); // the thread has started and gone to sleep

    constexpr auto kSpan = 2s;
    long long wakeups = 0;
    double cpu = 0;
    for (auto _ : state) {
        const long long wakeupsBefore = wakeupsOfOtherThreads();
        const double cpuBefore = cpuSeconds();
        std::this_thread::sleep_for(kSpan);
        wakeups += wakeupsOfOtherThreads() - wakeupsBefore;
        cpu += cpuSeconds() - cpuBefore;
    }
    const double seconds =
        std::chrono::duration<double>(kSpan).count() * static_cast<double>(state.iterations());
    state.counters["wakeups_per_s"] = static_cast<double>(wakeups) / seconds;
    state.counters["cpu_percent"] = 100.0 * cpu / seconds;
    reader.stop();
    ::close(line);
    ::close(master);
}
BENCHMARK(IdleLineReader)
    ->Arg(1200)
    ->Arg(38400)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace compass
