// compass-sim: a simulated compass module on a pseudo-terminal.
#include "link/line_settings.h"
#include "link/port_resolver.h"
#include "protocol/protocol_table.h"
#include "sim/baud_mismatch.h"
#include "sim/clean_frames.h"
#include "sim/module.h"
#include "sim/options.h"
#include "sim/pty_link.h"
#include "sim/replay.h"
#include "sim/sent_log.h"
#include "sim/transmitter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <poll.h>
#include <span>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using compass::sim::Clock;

// How close to a byte's time the loop stops polling and sleeps to the deadline.
constexpr Clock::duration kFineWait = 2ms;

void report(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    // A test reads these as they come.
    std::fflush(stdout);
}

void note(const std::string& text) {
    std::fprintf(stderr, "compass-sim: %s\n", text.c_str());
}

// The signals that end the simulator arrive through a descriptor the loop polls.
int endSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    if (::sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
        return -1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    return ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

// The simulator's clock as CLOCK_MONOTONIC reads it, for an absolute sleep.
timespec monotonicAt(Clock::time_point at) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

timespec timeUntil(Clock::time_point now, Clock::time_point wake) {
    const auto wait = std::max(Clock::duration::zero(), wake - now);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

int run(const compass::sim::Options& options) {
    const int signals = endSignals();
    if (signals < 0) {
        note("cannot catch SIGINT and SIGTERM");
        return 1;
    }
    if (!options.replay.empty()) {
        return compass::sim::runReplay(options, signals);
    }
    std::optional<compass::sim::SentLog> sentLog;
    if (!options.sentLog.empty()) {
        auto created = compass::sim::SentLog::create(options.sentLog);
        if (const auto* problem = std::get_if<std::string>(&created)) {
            note(*problem);
            return 1;
        }
        sentLog.emplace(std::move(std::get<compass::sim::SentLog>(created)));
    }
    const std::filesystem::path folder = options.portsFolder.empty()
                                             ? compass::PortResolver::defaultPortsFolder()
                                             : options.portsFolder;
    if (folder.empty()) {
        note("no ports folder: set COMPASS_PORTS or HOME, or give --ports-folder");
        return 1;
    }

    std::optional<Clock::duration> pause;
    if (options.pauseMs) {
        pause = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(*options.pauseMs));
    }
    const compass::sim::LineTiming timing(options.baud, pause);
    const int frameLength =
        compass::protocolNamed(std::to_string(options.protocol))->intake.frameLength;
    const double fpsLimit = timing.fpsLimit(frameLength);
    const double startFps = options.fps.value_or(10.0);
    std::unique_ptr<compass::sim::Module> module;
    if (options.protocol == 25) {
        module = std::make_unique<compass::sim::Module25>(options.address, startFps, fpsLimit,
                                                          options.turn);
    } else {
        module = std::make_unique<compass::sim::Module20>(startFps, fpsLimit, options.turn);
    }
    compass::sim::Transmitter transmitter(*module, timing, options.faults, options.seed,
                                          options.pacing);

    auto created = compass::sim::PtyLink::create(folder, options.port, options.baud);
    if (auto* problem = std::get_if<std::string>(&created)) {
        note(*problem);
        return 1;
    }
    const auto line = std::move(std::get<std::unique_ptr<compass::sim::PtyLink>>(created));

    char rate[32];
    std::snprintf(rate, sizeof rate, "%.3g", module->fps());
    char pauseText[32];
    std::snprintf(pauseText, sizeof pauseText, "%.3g",
                  std::chrono::duration<double, std::milli>(timing.pause()).count());
    note("protocol " + std::to_string(options.protocol) +
         (options.protocol == 25 ? ", address " + std::to_string(options.address) : "") + ", " +
         std::to_string(options.baud) + " baud, " + rate + " frames a second, " +
         (options.pacing == compass::sim::Pacing::Frame ? "whole frames" : "byte by byte") + ", " +
         pauseText + " ms between frames on " + line->device() + ", linked as " +
         line->link().string());
    if (startFps > fpsLimit) {
        std::snprintf(rate, sizeof rate, "%.3g", fpsLimit);
        note(std::string("the line carries no more than ") + rate + " frames a second");
    }

    // What a console on this line takes for the end of a read, for telling the
    // frames that went out cleanly.
    compass::sim::CleanFrames clean(
        std::chrono::duration_cast<Clock::duration>(compass::quietInterval(options.baud)),
        timing.byteTime());
    const auto summary = [&] {
        note(compass::sim::sentSummary(transmitter.sent()));
        note("sent cleanly: " + std::to_string(clean.count(Clock::now())) +
             " frames (no gap inside as long as the console's quiet interval, that much quiet "
             "before and after)");
    };

    const Clock::duration quietGap = std::max<Clock::duration>(50ms, 20 * timing.byteTime());
    bool present = false;
    int lastConsoleBaud = 0; // 0: not read yet, or none of the standard rates
    // What the console's UART makes of the bytes while its rate is not the module's.
    std::optional<compass::sim::MismatchedLine> mismatched;
    Clock::time_point lastReceived = Clock::now();
    Clock::time_point nextSpeedCheck = Clock::now();

    while (true) {
        const Clock::time_point now = Clock::now();
        const bool presentNow = line->consolePresent();
        if (presentNow != present) {
            present = presentNow;
            if (present) {
                note("a console opened the line");
                transmitter.restart(now);
                clean.restart();
                lastConsoleBaud = 0;
                mismatched.reset();
            } else {
                note("the console closed the line");
                line->discardUnread();
                report(module->lineQuiet());
            }
        }

        std::optional<Clock::time_point> wake;
        if (present) {
            std::array<std::uint8_t, 512> chunk{};
            ssize_t n = 0;
            while ((n = ::read(line->master(), chunk.data(), chunk.size())) > 0) {
                report(module->receive(std::span(chunk.data(), static_cast<std::size_t>(n)), now));
                lastReceived = now;
            }
            if (module->holdsPartialCommand()) {
                if (now - lastReceived >= quietGap) {
                    report(module->lineQuiet());
                } else {
                    wake = lastReceived + quietGap;
                }
            }

            // Looked at before every write, since what goes out depends on it,
            // and now and then while the line is quiet, to say so at once.
            if (now >= nextSpeedCheck) {
                nextSpeedCheck = now + 200ms;
            }
            const int consoleBaud = line->consoleBaud().value_or(0);
            if (consoleBaud != lastConsoleBaud) {
                lastConsoleBaud = consoleBaud;
                mismatched.reset();
                if (consoleBaud != 0 && consoleBaud != options.baud) {
                    if (options.mismatch) {
                        mismatched.emplace(options.baud, consoleBaud, timing.pause() / 2);
                    }
                    note("the console's side is set to " + std::to_string(consoleBaud) +
                         " baud; this module sends at " + std::to_string(options.baud) +
                         (options.mismatch ? ", so the console reads garbage"
                                           : " (--no-mismatch: bytes sent unchanged)"));
                }
            }

            compass::ByteBuffer out = transmitter.due(now);
            std::span<const compass::sim::ByteMark> marks = transmitter.dueMarks();
            // A pseudo-terminal ignores the rate; a real line at two rates does
            // not, and then no frame goes out as the module made it.
            std::vector<compass::sim::ByteMark> garbled;
            if (mismatched) {
                out = mismatched->send(out, now);
                garbled.resize(out.size());
                marks = garbled;
            }
            if (!out.empty()) {
                const ssize_t written = ::write(line->master(), out.data(), out.size());
                if (written < 0 && errno != EAGAIN) {
                    note("cannot write to the line");
                }
                // Timed by the write itself: a late write is a frame not sent cleanly.
                clean.wrote(marks.first(static_cast<std::size_t>(std::max<ssize_t>(written, 0))),
                            Clock::now());
            }
            if (sentLog && !sentLog->write(transmitter.takeSentFrames())) {
                note(sentLog->error());
                sentLog.reset();
            }

            const auto frameWake = transmitter.nextWake();
            const Clock::time_point check = nextSpeedCheck;
            wake = std::min({wake.value_or(check), frameWake.value_or(check), check});
            if (mismatched && mismatched->nextWake()) {
                wake = std::min(*wake, *mismatched->nextWake());
            }
        } else {
            wake = now + 20ms; // a line without a console reports hang-up at once; look again soon
        }

        // The last stretch to a byte's time is an absolute sleep, which lands on
        // the deadline however long the loop took; commands and signals wait
        // that long at most. Before it the loop waits in poll for them.
        const Clock::duration untilWake = *wake - Clock::now();
        if (present && untilWake <= kFineWait) {
            const timespec at = monotonicAt(*wake);
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
        }
        std::array<pollfd, 2> fds{{{signals, POLLIN, 0}, {line->master(), POLLIN, 0}}};
        const timespec timeout = present && untilWake <= kFineWait
                                     ? timespec{}
                                     : timeUntil(Clock::now(), *wake - kFineWait);
        if (::ppoll(fds.data(), present ? 2 : 1, &timeout, nullptr) < 0 && errno != EINTR) {
            note("cannot wait on the line");
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            [[maybe_unused]] const ssize_t got = ::read(signals, &info, sizeof info);
            note("ending on signal " + std::to_string(info.ssi_signo));
            summary();
            return 0;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = compass::sim::parseOptions(args);
    if (std::holds_alternative<compass::sim::HelpRequested>(parsed)) {
        std::fputs(compass::sim::usageText().c_str(), stdout);
        return 0;
    }
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "compass-sim: %s\n%s", problem->c_str(),
                     compass::sim::usageText().c_str());
        return 2;
    }
    return run(std::get<compass::sim::Options>(parsed));
}
