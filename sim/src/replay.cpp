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
#include <sys/signalfd.h>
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

int runReplay(const Options& options, int signalFd) {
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
    const auto line = std::move(std::get<std::unique_ptr<PtyLink>>(created));
    char speed[32];
    std::snprintf(speed, sizeof speed, "%g", options.speed);
    note("replaying " + options.replay.string() + " (protocol " + headerValue(*reader, "protocol") +
         ", " + headerValue(*reader, "line") + ", recorded " + headerValue(*reader, "started") +
         ") at speed " + speed + " on " + line->device() + ", linked as " + line->link().string());

    // At a high speed reads may come closer together than the recorded line
    // could carry them; a reader then takes them as one, which is told.
    const auto recordedLine = parseLineSettings(headerValue(*reader, "line"));
    const Clock::duration byteTime =
        recordedLine ? std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(10.0 / recordedLine->baud))
                     : Clock::duration::zero();
    std::optional<Clock::time_point> lastDue;
    long crowded = 0;

    bool present = false;
    bool finished = false;
    std::optional<ReplaySchedule> schedule;
    std::optional<logger::RawRead> next;
    long played = 0;
    long long bytes = 0;
    // Lines skipped in this pass through the file, and the most of any pass.
    long skipped = 0;
    long skippedInFile = 0;

    while (true) {
        const Clock::time_point now = Clock::now();
        const bool presentNow = line->consolePresent();
        if (presentNow != present) {
            present = presentNow;
            if (present) {
                note("a console opened the line");
                if (played > 0 || finished) {
                    reader = openFile(options.replay, problem);
                    if (!reader) {
                        note(problem);
                        return 1;
                    }
                }
                schedule.emplace(options.speed, now);
                next.reset();
                lastDue.reset();
                crowded = 0;
                played = 0;
                bytes = 0;
                skipped = 0;
                finished = false;
            } else {
                note("the console closed the line after " + std::to_string(played) + " reads");
                line->discardUnread();
                schedule.reset();
            }
        }

        std::optional<Clock::time_point> wake;
        if (present) {
            // What the console sends is shown, not answered: the file holds the answers.
            std::array<std::uint8_t, 512> chunk{};
            ssize_t n = 0;
            while ((n = ::read(line->master(), chunk.data(), chunk.size())) > 0) {
                std::printf("%s | received during the replay\n",
                            hexBytes(chunk.data(), static_cast<std::size_t>(n)).c_str());
                std::fflush(stdout);
            }
            while (!finished) {
                if (!next) {
                    auto got = reader->next();
                    if (auto* read = std::get_if<logger::RawRead>(&got)) {
                        next = std::move(*read);
                    } else if (auto* bad = std::get_if<logger::RawReader::Skipped>(&got)) {
                        note(options.replay.string() + ", line " + std::to_string(bad->line) +
                             " skipped: " + bad->reason);
                        skippedInFile = std::max(skippedInFile, ++skipped);
                        continue;
                    } else {
                        finished = true;
                        if (auto* failure = std::get_if<std::string>(&got)) {
                            note(*failure);
                        } else if (reader->cutOff()) {
                            note("the file's last line was cut off; it is not played");
                        }
                        note("replay done: " + std::to_string(played) + " reads, " +
                             std::to_string(bytes) + " bytes, " + std::to_string(skipped) +
                             " lines skipped");
                        if (crowded > 0) {
                            note(std::to_string(crowded) +
                                 " reads came closer to the one before "
                                 "than " +
                                 std::to_string(recordedLine->baud) +
                                 " baud carries them: a reader takes them together (a lower "
                                 "--speed keeps them apart)");
                        }
                        break;
                    }
                }
                const Clock::time_point due = schedule->due(next->offset);
                if (due > Clock::now()) {
                    wake = due;
                    break;
                }
                if (lastDue && due - *lastDue < byteTime * static_cast<long>(next->bytes.size())) {
                    ++crowded;
                }
                lastDue = due;
                if (!writeAll(line->master(), signalFd, next->bytes)) {
                    break;
                }
                ++played;
                bytes += static_cast<long long>(next->bytes.size());
                next.reset();
            }
        }
        // Look at the line again soon: a console's coming and going shows only there.
        const Clock::time_point check = Clock::now() + 20ms;
        const timespec timeout = timeUntil(std::min(wake.value_or(check), check));
        std::array<pollfd, 2> fds{{{signalFd, POLLIN, 0}, {line->master(), POLLIN, 0}}};
        if (::ppoll(fds.data(), present ? 2 : 1, &timeout, nullptr) < 0 && errno != EINTR) {
            note("cannot wait on the line");
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            [[maybe_unused]] const ssize_t got = ::read(signalFd, &info, sizeof info);
            note("ending on signal " + std::to_string(info.ssi_signo) + " after " +
                 std::to_string(played) + " reads; " + std::to_string(skippedInFile) +
                 " lines of the file skipped");
            return skippedInFile > 0 ? kReplaySkippedLines : 0;
        }
    }
}

} // namespace compass::sim
