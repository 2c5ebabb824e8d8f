#include "sim/replay.h"

#include "link/line_settings.h"
#include "link/port_resolver.h"
#include "sim/command_names.h"
#include "sim/pty_link.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>
#include <variant>

namespace compass::sim {

namespace {

using namespace std::chrono_literals;

void note(const std::string& text) {
    std::fprintf(stderr, "compass-sim: %s\n", text.c_str());
}

std::unique_ptr<logger::RawReader> openFile(const std::filesystem::path& file,
                                            std::string& problem) {
    auto opened = logger::RawReader::open(file);
    if (auto* reason = std::get_if<std::string>(&opened)) {
        problem = *reason;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<logger::RawReader>>(opened));
}

std::string headerValue(const logger::RawReader& reader, const std::string& key) {
    const auto found = reader.header().find(key);
    return found == reader.header().end() ? "?" : found->second;
}

// Writes all of `bytes`, waiting while the line's buffer is full; false when
// the console went away meanwhile or a signal came.
bool writeAll(int master, int signalFd, const ByteBuffer& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        std::array<pollfd, 2> fds{{{signalFd, POLLIN, 0}, {master, POLLOUT, 0}}};
        if (::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) {
            return false;
        }
        if ((fds[0].revents & POLLIN) != 0 || (fds[1].revents & POLLHUP) != 0) {
            return false;
        }
    }
    return true;
}

timespec timeUntil(Clock::time_point wake) {
    const auto wait = std::max(Clock::duration::zero(), wake - Clock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

} // namespace

Clock::time_point ReplaySchedule::due(std::chrono::microseconds offset) const {
    const std::chrono::duration<double, std::micro> wait(static_cast<double>(offset.count()) /
                                                         speed_);
    // Checked before the conversion, which would overflow: a read due after
    // the clock's end is never due.
    const std::chrono::duration<double, std::micro> left = Clock::time_point::max() - begin_;
    if (!(wait < left * 0.5)) {
        return Clock::time_point::max();
    }
    return begin_ + std::chrono::duration_cast<Clock::duration>(wait);
}

namespace {

// A replay on its line: the pass through the file since a console last
// opened the line, and what the passes skipped.
class Replay {
public:
    Replay(const Options& options, std::unique_ptr<logger::RawReader> reader,
           std::unique_ptr<PtyLink> line, const EndSignals& endSignals)
        : options_(options), reader_(std::move(reader)), line_(std::move(line)),
          endSignals_(endSignals) {
        // At a high speed reads may come closer together than the recorded
        // line could carry them; a reader then takes them as one, which is told.
        recordedLine_ = parseLineSettings(headerValue(*reader_, "line"));
        if (recordedLine_) {
            byteTime_ = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(10.0 / recordedLine_->baud));
        }
    }

    // Until a signal ends it; the exit status.
    int run() {
        while (true) {
            if (!followConsole()) {
                return 1;
            }
            std::optional<Clock::time_point> wake;
            if (present_) {
                showReceived();
                wake = playDue();
            }
            if (const auto status = waitOnLine(wake)) {
                return *status;
            }
        }
    }

private:
    // What one pass through the file has done.
    struct Pass {
        std::optional<ReplaySchedule> schedule;
        std::optional<logger::RawRead> next;
        std::optional<Clock::time_point> lastDue;
        bool finished = false;
        long crowded = 0; // reads closer to the one before than the line carries
        long played = 0;
        long long bytes = 0;
        long skipped = 0; // lines
    };

    // A console's coming starts a pass from the file's start; false when the
    // file cannot be opened again.
    bool followConsole() {
        const bool presentNow = line_->consolePresent();
        if (presentNow == present_) {
            return true;
        }
        present_ = presentNow;
        if (!present_) {
            note("the console closed the line after " + std::to_string(pass_.played) + " reads");
            line_->discardUnread();
            pass_.schedule.reset();
            return true;
        }
        note("a console opened the line");
        if (pass_.played > 0 || pass_.finished) {
            std::string problem;
            reader_ = openFile(options_.replay, problem);
            if (!reader_) {
                note(problem);
                return false;
            }
        }
        pass_ = Pass{};
        pass_.schedule.emplace(options_.speed, Clock::now());
        return true;
    }

    // What the console sends is shown, not answered: the file holds the answers.
    void showReceived() const {
        std::array<std::uint8_t, 512> chunk{};
        ssize_t n = 0;
        while ((n = ::read(line_->master(), chunk.data(), chunk.size())) > 0) {
            std::printf("%s | received during the replay\n",
                        hexBytes(chunk.data(), static_cast<std::size_t>(n)).c_str());
            std::fflush(stdout);
        }
    }

    // Writes every read that is due; when the next one is due, if one is.
    std::optional<Clock::time_point> playDue() {
        while (!pass_.finished) {
            if (!pass_.next && !takeNext()) {
                continue;
            }
            if (pass_.finished) {
                break;
            }
            const Clock::time_point due = pass_.schedule->due(pass_.next->offset);
            if (due > Clock::now()) {
                return due;
            }
            const auto size = static_cast<long>(pass_.next->bytes.size());
            if (pass_.lastDue && due - *pass_.lastDue < byteTime_ * size) {
                ++pass_.crowded;
            }
            pass_.lastDue = due;
            if (!writeAll(line_->master(), endSignals_.descriptor(), pass_.next->bytes)) {
                break;
            }
            ++pass_.played;
            pass_.bytes += size;
            pass_.next.reset();
        }
        return std::nullopt;
    }

    // The file's next read into the pass; false for a skipped line. At the
    // file's end the pass is finished, and told.
    bool takeNext() {
        auto got = reader_->next();
        if (auto* read = std::get_if<logger::RawRead>(&got)) {
            pass_.next = std::move(*read);
            return true;
        }
        if (auto* bad = std::get_if<logger::RawReader::Skipped>(&got)) {
            note(options_.replay.string() + ", line " + std::to_string(bad->line) +
                 " skipped: " + bad->reason);
            skippedInFile_ = std::max(skippedInFile_, ++pass_.skipped);
            return false;
        }
        pass_.finished = true;
        if (auto* failure = std::get_if<std::string>(&got)) {
            note(*failure);
        } else if (reader_->cutOff()) {
            note("the file's last line was cut off; it is not played");
        }
        note("replay done: " + std::to_string(pass_.played) + " reads, " +
             std::to_string(pass_.bytes) + " bytes, " + std::to_string(pass_.skipped) +
             " lines skipped");
        if (pass_.crowded > 0) {
            note(std::to_string(pass_.crowded) +
                 " reads came closer to the one before "
                 "than " +
                 std::to_string(recordedLine_->baud) +
                 " baud carries them: a reader takes them together (a lower "
                 "--speed keeps them apart)");
        }
        return true;
    }

    // Waits for the line, the next read's time or a signal; the exit status
    // when a signal came or the wait failed.
    std::optional<int> waitOnLine(std::optional<Clock::time_point> wake) const {
        // Look at the line again soon: a console's coming and going shows only there.
        const Clock::time_point check = Clock::now() + 20ms;
        const timespec timeout = timeUntil(std::min(wake.value_or(check), check));
        std::array<pollfd, 2> fds{
            {{endSignals_.descriptor(), POLLIN, 0}, {line_->master(), POLLIN, 0}}};
        if (::ppoll(fds.data(), present_ ? 2 : 1, &timeout, nullptr) < 0 && errno != EINTR) {
            note("cannot wait on the line");
            return 1;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            return std::nullopt;
        }
        const std::optional<int> signal = endSignals_.take();
        if (!signal) {
            return std::nullopt;
        }
        note("ending on signal " + std::to_string(*signal) + " after " +
             std::to_string(pass_.played) + " reads; " + std::to_string(skippedInFile_) +
             " lines of the file skipped");
        return skippedInFile_ > 0 ? kReplaySkippedLines : 0;
    }

    const Options& options_;
    std::unique_ptr<logger::RawReader> reader_;
    std::unique_ptr<PtyLink> line_;
    const EndSignals& endSignals_;
    std::optional<LineSettings> recordedLine_;
    Clock::duration byteTime_ = Clock::duration::zero();
    bool present_ = false;
    Pass pass_;
    long skippedInFile_ = 0; // the most lines any pass skipped
};

} // namespace

int runReplay(const Options& options, const EndSignals& endSignals) {
    std::string problem;
    std::unique_ptr<logger::RawReader> reader = openFile(options.replay, problem);
    if (!reader) {
        note(problem);
        return 1;
    }
    const std::filesystem::path folder =
        options.portsFolder.empty() ? PortResolver::defaultPortsFolder() : options.portsFolder;
    if (folder.empty()) {
        note("no ports folder: set COMPASS_PORTS or HOME, or give --ports-folder");
        return 1;
    }
    auto created = PtyLink::create(folder, options.port, options.baud);
    if (auto* failure = std::get_if<std::string>(&created)) {
        note(*failure);
        return 1;
    }
    auto line = std::move(std::get<std::unique_ptr<PtyLink>>(created));
    char speed[32];
    std::snprintf(speed, sizeof speed, "%g", options.speed);
    note("replaying " + options.replay.string() + " (protocol " + headerValue(*reader, "protocol") +
         ", " + headerValue(*reader, "line") + ", recorded " + headerValue(*reader, "started") +
         ") at speed " + speed + " on " + line->device() + ", linked as " + line->link().string());
    return Replay(options, std::move(reader), std::move(line), endSignals).run();
}

} // namespace compass::sim
