// compass-sim: a simulated compass module on a pseudo-terminal.
#include "link/line_settings.h"
#include "link/port_resolver.h"
#include "platform/end_signals.h"
#include "platform/standard_streams.h"
#include "protocols/protocol_table.h"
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
#include <unistd.h>
#include <variant>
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

using compass::sim::Options;

// The module of the protocol asked for, at the rate asked for within what the line carries.
std::unique_ptr<compass::sim::Module> makeModule(const Options& options, double fpsLimit) {
    const double startFps = options.fps.value_or(10.0);
    std::unique_ptr<compass::sim::Module> module;
    if (options.protocol == 25) {
        module = std::make_unique<compass::sim::Module25>(options.address, startFps, fpsLimit,
                                                          options.turn);
    } else {
        module = std::make_unique<compass::sim::Module20>(startFps, fpsLimit, options.turn);
    }
    module->setIron(options.hardIron, options.softIron, options.tumble);
    return module;
}

compass::sim::LineTiming lineTiming(const Options& options) {
    std::optional<Clock::duration> pause;
    if (options.pauseMs) {
        pause = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(*options.pauseMs));
    }
    return compass::sim::LineTiming(options.baud, pause);
}

// The module on its line, from a console's opening of the line to the end signal.
class ModuleLoop {
public:
    ModuleLoop(const Options& options, std::unique_ptr<compass::sim::PtyLink> line,
               std::optional<compass::sim::SentLog> sentLog)
        : options_(options), timing_(lineTiming(options)),
          fpsLimit_(timing_.fpsLimit(
              compass::protocolNamed(std::to_string(options.protocol))->intake.frameLength)),
          module_(makeModule(options, fpsLimit_)),
          transmitter_(*module_, timing_, options.faults, options.seed, options.pacing),
          line_(std::move(line)), sentLog_(std::move(sentLog)),
          // What a console on this line takes for the end of a read, for
          // telling the frames that went out cleanly.
          clean_(std::chrono::duration_cast<Clock::duration>(compass::quietInterval(options.baud)),
                 timing_.byteTime()),
          quietGap_(std::max<Clock::duration>(50ms, 20 * timing_.byteTime())) {}

    // Says what the module sends, and how fast, on which line.
    void announce() const;
    // 0 at the end signal, 1 when the line cannot be waited on.
    int run(const compass::EndSignals& endSignals);

private:
    void followConsole(Clock::time_point now);
    std::optional<Clock::time_point> followUnplug(Clock::time_point now);
    std::optional<Clock::time_point> vanishAt() const;
    std::optional<Clock::time_point> takeCommands(Clock::time_point now);
    void followConsoleBaud();
    void sendDue(Clock::time_point now);
    Clock::time_point nextWake(std::optional<Clock::time_point> commandWake);
    void summary() const;

    const Options& options_;
    const compass::sim::LineTiming timing_;
    const double fpsLimit_;
    std::unique_ptr<compass::sim::Module> module_;
    compass::sim::Transmitter transmitter_;
    std::unique_ptr<compass::sim::PtyLink> line_;
    std::optional<compass::sim::SentLog> sentLog_;
    compass::sim::CleanFrames clean_;
    const Clock::duration quietGap_;
    bool present_ = false;
    int lastConsoleBaud_ = 0; // 0: not read yet, or none of the standard rates
    // What the console's UART makes of the bytes while its rate is not the module's.
    std::optional<compass::sim::MismatchedLine> mismatched_;
    Clock::time_point lastReceived_ = Clock::now();
    Clock::time_point nextSpeedCheck_ = Clock::now();
    // The rehearsed unplug: when a console first opened the line, whether the
    // line went already, and when it comes back.
    std::optional<Clock::time_point> firstOpened_;
    bool unplugged_ = false;
    std::optional<Clock::time_point> backAt_;
};

void ModuleLoop::announce() const {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.3g", module_->fps());
    char pauseText[32];
    std::snprintf(pauseText, sizeof pauseText, "%.3g",
                  std::chrono::duration<double, std::milli>(timing_.pause()).count());
    note("protocol " + std::to_string(options_.protocol) +
         (module_->protocol().hasAddress ? ", address " + std::to_string(options_.address) : "") +
         ", " + std::to_string(options_.baud) + " baud, " + rate + " frames a second, " +
         (options_.pacing == compass::sim::Pacing::Frame ? "whole frames" : "byte by byte") + ", " +
         pauseText + " ms between frames on " + line_->device() + ", linked as " +
         line_->link().string());
    if (options_.fps.value_or(10.0) > fpsLimit_) {
        std::snprintf(rate, sizeof rate, "%.3g", fpsLimit_);
        note(std::string("the line carries no more than ") + rate + " frames a second");
    }
}

void ModuleLoop::summary() const {
    note(compass::sim::sentSummary(transmitter_.sent()));
    note("sent cleanly: " + std::to_string(clean_.count(Clock::now())) +
         " frames (no gap inside as long as the console's quiet interval, that much quiet "
         "before and after)");
}

void ModuleLoop::followConsole(Clock::time_point now) {
    const bool presentNow = line_->consolePresent();
    if (presentNow == present_) {
        return;
    }
    present_ = presentNow;
    if (present_) {
        if (!firstOpened_) {
            firstOpened_ = now;
        }
        note("a console opened the line");
        transmitter_.restart(now);
        clean_.restart();
        lastConsoleBaud_ = 0;
        mismatched_.reset();
    } else {
        note("the console closed the line");
        line_->discardUnread();
        report(module_->lineQuiet());
    }
}

// The commands that came; when a command is still partial, the time its
// line counts as quiet.
std::optional<Clock::time_point> ModuleLoop::takeCommands(Clock::time_point now) {
    std::array<std::uint8_t, 512> chunk{};
    ssize_t n = 0;
    while ((n = ::read(line_->master(), chunk.data(), chunk.size())) > 0) {
        report(module_->receive(std::span(chunk.data(), static_cast<std::size_t>(n)), now));
        lastReceived_ = now;
    }
    if (module_->holdsPartialCommand()) {
        if (now - lastReceived_ >= quietGap_) {
            report(module_->lineQuiet());
        } else {
            return lastReceived_ + quietGap_;
        }
    }
    return std::nullopt;
}

void ModuleLoop::followConsoleBaud() {
    const int consoleBaud = line_->consoleBaud().value_or(0);
    if (consoleBaud == lastConsoleBaud_) {
        return;
    }
    lastConsoleBaud_ = consoleBaud;
    mismatched_.reset();
    if (consoleBaud != 0 && consoleBaud != options_.baud) {
        if (options_.mismatch) {
            mismatched_.emplace(options_.baud, consoleBaud, timing_.pause() / 2);
        }
        note("the console's side is set to " + std::to_string(consoleBaud) +
             " baud; this module sends at " + std::to_string(options_.baud) +
             (options_.mismatch ? ", so the console reads garbage"
                                : " (--no-mismatch: bytes sent unchanged)"));
    }
}

void ModuleLoop::sendDue(Clock::time_point now) {
    compass::ByteBuffer out = transmitter_.due(now);
    std::span<const compass::sim::ByteMark> marks = transmitter_.dueMarks();
    // A pseudo-terminal ignores the rate; a real line at two rates does
    // not, and then no frame goes out as the module made it.
    std::vector<compass::sim::ByteMark> garbled;
    if (mismatched_) {
        out = mismatched_->send(out, now);
        garbled.resize(out.size());
        marks = garbled;
    }
    if (!out.empty()) {
        const ssize_t written = ::write(line_->master(), out.data(), out.size());
        if (written < 0 && errno != EAGAIN) {
            note("cannot write to the line");
        }
        // Timed by the write itself: a late write is a frame not sent cleanly.
        const Clock::time_point wentAt = Clock::now();
        clean_.wrote(marks.first(static_cast<std::size_t>(std::max<ssize_t>(written, 0))), wentAt);
        transmitter_.wentOut(wentAt);
    }
    if (sentLog_ && !sentLog_->write(transmitter_.takeSentFrames())) {
        note(sentLog_->error());
        sentLog_.reset();
    }
}

std::optional<Clock::time_point> ModuleLoop::vanishAt() const {
    if (!options_.vanishAfter || unplugged_ || !firstOpened_) {
        return std::nullopt;
    }
    return *firstOpened_ + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(*options_.vanishAfter));
}

// While the line is away, when to look again; nothing while it is there.
std::optional<Clock::time_point> ModuleLoop::followUnplug(Clock::time_point now) {
    constexpr Clock::duration kAwayForGood = 1h; // only the end signal ends that wait
    if (const auto at = vanishAt(); at && now >= *at) {
        unplugged_ = true;
        line_->vanish();
        present_ = false;
        report(module_->lineQuiet());
        if (options_.backAfter) {
            backAt_ = now + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(*options_.backAfter));
        }
        note("unplugged: " + line_->link().string() + " removed and " + line_->device() +
             " hung up" + (backAt_ ? "" : " until the end"));
    }
    if (!line_->vanished()) {
        return std::nullopt;
    }
    if (!backAt_) {
        return now + kAwayForGood;
    }
    if (now < *backAt_) {
        return *backAt_;
    }
    const std::string before = line_->device();
    backAt_.reset();
    if (const auto problem = line_->comeBack(options_.baud)) {
        note("cannot plug in again: " + *problem);
        return now + kAwayForGood;
    }
    note("plugged in again: " + line_->device() + ", linked as " + line_->link().string() +
         (line_->device() == before
              ? ""
              : " (" + before + " was taken meanwhile: a console takes this for another device)"));
    return std::nullopt;
}

Clock::time_point ModuleLoop::nextWake(std::optional<Clock::time_point> commandWake) {
    const auto frameWake = transmitter_.nextWake();
    const Clock::time_point check = nextSpeedCheck_;
    Clock::time_point wake =
        std::min({commandWake.value_or(check), frameWake.value_or(check), check});
    if (mismatched_ && mismatched_->nextWake()) {
        wake = std::min(wake, *mismatched_->nextWake());
    }
    if (const auto at = vanishAt()) {
        wake = std::min(wake, *at);
    }
    return wake;
}

int ModuleLoop::run(const compass::EndSignals& endSignals) {
    while (true) {
        const Clock::time_point now = Clock::now();
        if (const auto away = followUnplug(now)) {
            pollfd signals{endSignals.descriptor(), POLLIN, 0};
            const timespec timeout = timeUntil(Clock::now(), *away);
            if (::ppoll(&signals, 1, &timeout, nullptr) < 0 && errno != EINTR) {
                note("cannot wait for the end signal");
                return 1;
            }
            if (const auto signal = (signals.revents & POLLIN) ? endSignals.take() : std::nullopt) {
                note("ending on signal " + std::to_string(*signal));
                summary();
                return 0;
            }
            continue;
        }
        followConsole(now);
        Clock::time_point wake;
        if (present_) {
            const std::optional<Clock::time_point> commandWake = takeCommands(now);
            // Looked at before every write, since what goes out depends on it,
            // and now and then while the line is quiet, to say so at once.
            if (now >= nextSpeedCheck_) {
                nextSpeedCheck_ = now + 200ms;
            }
            followConsoleBaud();
            sendDue(now);
            wake = nextWake(commandWake);
        } else {
            wake = now + 20ms; // a line without a console reports hang-up at once; look again soon
        }

        // The last stretch to a byte's time is an absolute sleep, which lands on
        // the deadline however long the loop took; commands and signals wait
        // that long at most. Before it the loop waits in poll for them.
        const Clock::duration untilWake = wake - Clock::now();
        if (present_ && untilWake <= kFineWait) {
            const timespec at = monotonicAt(wake);
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
        }
        std::array<pollfd, 2> fds{
            {{endSignals.descriptor(), POLLIN, 0}, {line_->master(), POLLIN, 0}}};
        const timespec timeout = present_ && untilWake <= kFineWait
                                     ? timespec{}
                                     : timeUntil(Clock::now(), wake - kFineWait);
        if (::ppoll(fds.data(), present_ ? 2 : 1, &timeout, nullptr) < 0 && errno != EINTR) {
            note("cannot wait on the line");
            return 1;
        }
        if (const auto signal = (fds[0].revents & POLLIN) ? endSignals.take() : std::nullopt) {
            note("ending on signal " + std::to_string(*signal));
            summary();
            return 0;
        }
    }
}

// The sent log asked for, or what is wrong with it.
std::variant<std::optional<compass::sim::SentLog>, std::string>
openSentLog(const Options& options) {
    if (options.sentLog.empty()) {
        return std::optional<compass::sim::SentLog>();
    }
    auto created = compass::sim::SentLog::create(options.sentLog);
    if (auto* problem = std::get_if<std::string>(&created)) {
        return std::move(*problem);
    }
    return std::optional<compass::sim::SentLog>(
        std::move(std::get<compass::sim::SentLog>(created)));
}

int run(const Options& options) {
    // The signals that end the simulator arrive through a descriptor the loop polls.
    const compass::EndSignals endSignals(compass::EndSignals::Afterwards::KeepCatching);
    if (!endSignals.watching()) {
        note("cannot catch SIGINT and SIGTERM");
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (!options.replay.empty()) {
        return compass::sim::runReplay(options, endSignals);
    }
    auto sentLog = openSentLog(options);
    if (const auto* problem = std::get_if<std::string>(&sentLog)) {
        note(*problem);
        return 1;
    }
    const std::filesystem::path folder = options.portsFolder.empty()
                                             ? compass::PortResolver::defaultPortsFolder()
                                             : options.portsFolder;
    if (folder.empty()) {
        note("no ports folder: set COMPASS_PORTS or HOME, or give --ports-folder");
        return 1;
    }
    auto line = compass::sim::PtyLink::create(folder, options.port, options.baud);
    if (auto* problem = std::get_if<std::string>(&line)) {
        note(*problem);
        return 1;
    }
    ModuleLoop loop(options, std::move(std::get<std::unique_ptr<compass::sim::PtyLink>>(line)),
                    std::move(std::get<std::optional<compass::sim::SentLog>>(sentLog)));
    loop.announce();
    return loop.run(endSignals);
}

} // namespace

int main(int argc, char** argv) {
    // Before the pseudo-terminal is made: it must not take a standard stream's number.
    compass::openClosedStandardStreams();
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
