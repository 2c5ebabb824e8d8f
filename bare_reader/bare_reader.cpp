// compass-bare-reader: the floor a console's cost is judged by. It starts
// compass-sim as compass-soak does, opens the simulated line and reads it
// with nothing but poll() on the descriptor and the settle rule of `link`
// (a read ends after the quiet interval; while bytes keep coming the line is
// looked at as the line reader looks at it), counting the reads that are one
// frame long. No window, no thread, no decoding, no files. It prints the
// same figures as compass-soak, in the same `row` line, so that
// scripts/floor.sh can set one beside the other.
#include "link/frame_intake.h"
#include "link/line_settings.h"
#include "link/read_settler.h"
#include "platform/serial/line_reader.h"
#include "protocol/command_code.h"
#include "protocols/protocol_table.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace compass;
using namespace std::chrono_literals;

struct Settings {
    int console = 25;
    const ProtocolDescription* protocol = nullptr; // the one `console` names
    double seconds = 60;
    int baud = 38400;
    double pauseMs = 5;
    std::string fps = "1000"; // more than the line carries: as many as fit
    std::string pace = "byte";
    std::string sim;
};

const char* kUsage =
    "usage: compass-bare-reader [--console 25|20] [--seconds S] [--baud B] [--pause MS] "
    "[--fps F] [--pace byte|frame] [--sim PATH]\n"
    "Reads compass-sim's line with poll() and the settle rule alone, as the floor of a "
    "console's cost.\n";

std::optional<Settings> parse(int argc, char** argv) {
    Settings s;
    s.sim = (std::filesystem::path(argv[0]).parent_path() / "../sim/compass-sim").string();
    if (const char* sim = std::getenv("COMPASS_SIM")) {
        s.sim = sim;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "-h" || option == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        const std::string value = argv[++i];
        try {
            if (option == "--console") {
                s.console = std::stoi(value);
            } else if (option == "--seconds") {
                s.seconds = std::stod(value);
            } else if (option == "--baud") {
                s.baud = std::stoi(value);
            } else if (option == "--pause") {
                s.pauseMs = std::stod(value);
            } else if (option == "--fps") {
                s.fps = std::to_string(std::stod(value));
            } else if (option == "--pace" && (value == "byte" || value == "frame")) {
                s.pace = value;
            } else if (option == "--sim") {
                s.sim = value;
            } else {
                return std::nullopt;
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    s.protocol = protocolNamed(std::to_string(s.console));
    if (s.protocol == nullptr || s.seconds <= 0 || s.baud <= 0) {
        return std::nullopt;
    }
    return s;
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double statusMb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) {
            return std::stod(line.substr(std::strlen(field))) / 1024.0;
        }
    }
    return 0;
}

double cpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The number right after `before` on a line of the simulator's that goes on
// with `after` ("?" when there is none).
std::string numberIn(const std::string& text, const std::string& before, const std::string& after) {
    for (std::size_t at = text.find(before); at != std::string::npos;
         at = text.find(before, at + 1)) {
        const std::size_t first = at + before.size();
        std::size_t end = first;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        const std::string rest = text.substr(end, text.find('\n', end) - end);
        if (end > first && rest.find(after) != std::string::npos) {
            return text.substr(first, end - first);
        }
    }
    return "?";
}

pid_t startSimulator(const Settings& s, const std::filesystem::path& folder,
                     const std::filesystem::path& log) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<std::string> args = {s.sim,
                                     "--protocol",
                                     std::to_string(s.console),
                                     "--port",
                                     "1",
                                     "--baud",
                                     std::to_string(s.baud),
                                     "--fps",
                                     s.fps,
                                     "--pause",
                                     std::to_string(s.pauseMs),
                                     "--pace",
                                     s.pace,
                                     "--ports-folder",
                                     folder.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// The line as a console's port sets it up: raw, at the rate, reads that return at once.
int openLine(const std::filesystem::path& link, int baud) {
    const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    const speed_t speed = baud == 1200    ? B1200
                          : baud == 2400  ? B2400
                          : baud == 4800  ? B4800
                          : baud == 9600  ? B9600
                          : baud == 19200 ? B19200
                                          : B38400;
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    ::tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

struct Tally {
    std::uint64_t accepted = 0; // reads exactly one frame long
    std::uint64_t wrong = 0;    // every other read

    // By the intake's own length test, so that the floor accepts what a
    // console accepts.
    void count(LineRead read, std::size_t frameLength) {
        ++(acceptFrame(std::move(read.bytes), frameLength) ? accepted : wrong);
    }
};

// Reads the line until `until` as the line reader does, without its thread,
// queue or hand-off: poll() on the descriptor for the first byte after a
// pause, then looks at the line while bytes keep coming, the settle rule.
void readUntil(int fd, ReadSettler& settler, std::size_t frameLength, LineClock::time_point until,
               Tally& tally) {
    std::array<std::uint8_t, 4096> chunk{};
    bool looking = false; // bytes keep coming: the line is looked at, not waited on
    LineClock::time_point lastLook{};
    LineClock::time_point nextLook{};
    while (true) {
        LineClock::time_point now = LineClock::now();
        if (now >= until) {
            return;
        }
        LineClock::time_point wakeAt = until;
        if (looking) {
            wakeAt = std::min(wakeAt, nextLook);
        } else if (const auto deadline = settler.deadline()) {
            wakeAt = std::min(wakeAt, *deadline + LineReader::kLateDelivery);
        }
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::max<LineClock::duration>(wakeAt - now, {}));
        const timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                               static_cast<long>(left.count() % 1'000'000'000)};
        pollfd line{fd, POLLIN, 0};
        if (::ppoll(&line, looking ? 0 : 1, &timeout, nullptr) < 0 && errno != EINTR) {
            return;
        }
        if (line.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return;
        }
        if (looking && LineClock::now() < nextLook) {
            continue;
        }
        if (looking || (line.revents & POLLIN)) {
            const ssize_t n = ::read(fd, chunk.data(), chunk.size());
            const LineClock::time_point at = LineClock::now();
            if (n > 0) {
                const std::span piece(chunk.data(), static_cast<std::size_t>(n));
                if (looking) {
                    settler.arriveSince(piece, at, lastLook);
                } else {
                    settler.arrive(piece, at);
                }
                nextLook = at + settler.quiet() / 2;
                lastLook = at;
                looking = true;
            } else {
                looking = false; // the line has paused: wait on it again
            }
        }
        if (const LineClock::time_point at = LineClock::now();
            !looking && settler.deadline() &&
            at >= *settler.deadline() + LineReader::kLateDelivery) {
            settler.settle(at);
        }
        for (LineRead& read : settler.takeFinished()) {
            tally.count(std::move(read), frameLength);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Settings> parsed = parse(argc, argv);
    if (!parsed) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const Settings& s = *parsed;
    const auto frameLength = static_cast<std::size_t>(s.protocol->intake.frameLength);

    char folderTemplate[] = "/tmp/compass-bare-XXXXXX";
    const char* made = ::mkdtemp(folderTemplate);
    if (made == nullptr) {
        std::fprintf(stderr, "compass-bare-reader: no temporary folder\n");
        return 1;
    }
    const std::filesystem::path folder(made);
    const std::filesystem::path log = folder / "compass-sim.log";
    const pid_t sim = startSimulator(s, folder, log);
    // The simulator's own note says its line is linked.
    for (int i = 0; i < 1000 && fileText(log).find(", linked as ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    const int fd = openLine(folder / "com1", s.baud);
    if (fd < 0) {
        std::fprintf(stderr, "compass-bare-reader: the simulated line did not open\n");
        ::kill(sim, SIGTERM);
        ::waitpid(sim, nullptr, 0);
        std::filesystem::remove_all(folder);
        return 1;
    }

    ReadSettler settler(s.baud);
    Tally tally;
    const LineClock::time_point start = LineClock::now();
    // Counted from the same moment on as compass-soak counts a console.
    const double settleSeconds = std::min(2.0, s.seconds / 4);
    readUntil(fd, settler, frameLength,
              start + std::chrono::duration_cast<LineClock::duration>(
                          std::chrono::duration<double>(settleSeconds)),
              tally);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const LineClock::time_point from = LineClock::now();
    readUntil(fd, settler, frameLength,
              start + std::chrono::duration_cast<LineClock::duration>(
                          std::chrono::duration<double>(s.seconds)),
              tally);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const double elapsed = std::chrono::duration<double>(LineClock::now() - from).count();

    // "单次输出" stops the module after the frame on its way, as compass-soak
    // does, so that frames sent and accepted compare exactly.
    const ByteBuffer stop =
        s.protocol->command(1, static_cast<std::uint8_t>(CommandCode::SingleOutput));
    [[maybe_unused]] const ssize_t written = ::write(fd, stop.data(), stop.size());
    readUntil(fd, settler, frameLength, LineClock::now() + 1s, tally);
    settler.flush();
    for (LineRead& read : settler.takeFinished()) {
        tally.count(std::move(read), frameLength);
    }
    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    ::close(fd);
    const std::string simOutput = fileText(log);
    std::filesystem::remove_all(folder);

    const std::string sent = numberIn(simOutput, "compass-sim: ", " sent");
    const std::string clean = numberIn(simOutput, "sent cleanly: ", " frames");
    const double cpu = cpuSeconds(after) - cpuSeconds(before);
    const double wakeups = static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / elapsed;
    std::printf("run                  bare reader, %.1f s at %d baud, %g ms pause, protocol %d, "
                "paced by %s\n",
                s.seconds, s.baud, s.pauseMs, s.console, s.pace.c_str());
    std::printf("frames sent          %s\n", sent.c_str());
    std::printf("sent cleanly         %s\n", clean.c_str());
    std::printf("accepted             %llu\n", static_cast<unsigned long long>(tally.accepted));
    std::printf("wrong reads          %llu\n", static_cast<unsigned long long>(tally.wrong));
    std::printf("CPU                  %.2f s in %.1f s from %.1f s on, %.2f %% of one core\n", cpu,
                elapsed, settleSeconds, 100.0 * cpu / elapsed);
    std::printf("wakeups              %.0f a second\n", wakeups);
    // As compass-soak's: console sent clean accepted recorded errors cpu%
    // wakeups peakMB lateMs (nothing is recorded, nothing is late).
    std::printf("row bare%d %s %s %llu 0 %llu %.2f %.0f %.1f 0\n", s.console, sent.c_str(),
                clean.c_str(), static_cast<unsigned long long>(tally.accepted),
                static_cast<unsigned long long>(tally.wrong), 100.0 * cpu / elapsed, wakeups,
                statusMb("VmHWM:"));
    return 0;
}
