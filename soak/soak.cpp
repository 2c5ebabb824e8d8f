// compass-soak: one console window (compass25 or compass20) against
// compass-sim on a pseudo-terminal for a while, recording on, in this process,
// which runs the same window, port and line reader as the program. Prints the
// frames the simulator sent and sent cleanly beside the frames the console
// accepted and recorded, the errors it showed, and this process's CPU time,
// wakeups and peak memory. With --idle it measures a console whose port is
// open on a silent line (or closed) instead, with --flood one whose line
// floods bytes without a pause.
#include "compass20/window/form1.h"
#include "compass25/console25.h"
#include "compass25/window/form1.h"
#include "console_common/local_time.h"
#include "console_widgets/console_style.h"
#include "console_widgets/program_start.h"
#include "link/forwarding_link.h"
#include "link/serial_port.h"
#include "protocol/protocol_table.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace compass;
using namespace std::chrono_literals;

struct Settings {
    int console = 25;
    double seconds = 60;
    int baud = 38400;
    double fps = 1000; // more than the line carries: as many as fit
    double pauseMs = 5;
    QString pace = "byte";
    QString sim;
    bool load = false;   // one busy process per core beside the run
    bool heldUp = false; // the window thread blocked for 50 ms once a second
    bool hidden = false; // the window never shown: everything but painting
    QString idle;        // "open" or "closed": no simulator, nothing on the line
    bool flood = false;  // no simulator: bytes without a pause, as fast as the line takes them
};

double cpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Resident memory of this process in MB.
double residentMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

long countLines(const std::optional<std::filesystem::path>& file) {
    if (!file) {
        return 0;
    }
    std::ifstream in(*file, std::ios::binary);
    long lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
    }
    return lines;
}

// The real port, with a tally of the reads that were not one frame long, by
// their length (twice the frame and more: frames run together; less than
// one: a frame cut).
class TallyingLink : public ForwardingLink {
public:
    TallyingLink(SerialLink& port, std::size_t frameLength)
        : ForwardingLink(port), frameLength_(frameLength) {}

    void setReadHandler(std::function<void(LineRead)> handler) override {
        if (!handler) {
            ForwardingLink::setReadHandler(nullptr);
            return;
        }
        ForwardingLink::setReadHandler([this, handler = std::move(handler)](LineRead read) {
            if (!acceptFrame(read.bytes, frameLength_)) {
                ++wrongReads_[read.bytes.size()];
            }
            handler(std::move(read));
        });
    }

    std::string wrongReads() const {
        std::string text;
        for (const auto& [length, count] : wrongReads_) {
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " of " +
                    std::to_string(length) + " bytes";
        }
        return text.empty() ? "none" : text;
    }

private:
    std::size_t frameLength_;
    std::map<std::size_t, long> wrongReads_;
};

QPushButton* button(QWidget& window, const char* name) {
    return window.findChild<QPushButton*>(name);
}

// Either console with its started window, and what the soak needs of it
// beyond what both share.
struct ConsoleRun {
    std::shared_ptr<ConsoleCore> console;
    std::function<std::string()> errors; // what the console showed, in words
    std::function<std::optional<std::filesystem::path>()> recordFile;
    // Last, so that the window goes before the console it draws.
    std::unique_ptr<QWidget> window;

    void stopModule() { button(*window, "Command110")->click(); } // "single output"
    // Reads it took for no good frame.
    std::uint64_t errorCount() const {
        return console->counts().wrongLength + console->counts().checksumError;
    }
};

ConsoleRun makeCompass25(SerialLink& link, const std::filesystem::path& root) {
    auto console = std::make_shared<Console25>(link, root, localNow);
    auto form = std::make_unique<compass25::Form1>(*console);
    form->start();
    // Recording on: "停止保存数据" switches the frame record on.
    button(*form, "JL_SJ")->click();
    ConsoleRun run{console, nullptr, nullptr, std::move(form)};
    run.errors = [console] {
        const ConsoleCounts& c = console->counts();
        return std::to_string(c.wrongLength) + " 数据接收错误, " + std::to_string(c.checksumError) +
               " 数据校验错误, " + std::to_string(c.recordFailures) + " record failures";
    };
    run.recordFile = [root] { return root / "QM7160记录数据.txt"; };
    return run;
}

ConsoleRun makeCompass20(SerialLink& link, const std::filesystem::path& root) {
    auto console =
        std::make_shared<Console20>(link, Console20Folders{root, root / "Program Files"}, localNow);
    auto form = std::make_unique<compass20::Form1>(*console);
    form->start();
    ConsoleRun run{console, nullptr, nullptr, std::move(form)};
    run.errors = [console] {
        const ConsoleCounts& c = console->counts();
        return std::to_string(c.wrongLength) +
               " reads of the wrong length (dropped without a word), " +
               std::to_string(c.recordFailures) + " log lines not written";
    };
    run.recordFile = [console] { return console->dataRecordPath(); };
    return run;
}

// One busy process per core, ended with the run (and with this process).
std::vector<pid_t> startLoad() {
    std::vector<pid_t> children;
    const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    for (long i = 0; i < cores; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            volatile unsigned long spin = 0;
            while (true) {
                spin = spin + 1;
            }
        }
        if (child > 0) {
            children.push_back(child);
        }
    }
    return children;
}

void stopLoad(const std::vector<pid_t>& children) {
    for (pid_t child : children) {
        ::kill(child, SIGKILL);
    }
    for (pid_t child : children) {
        ::waitpid(child, nullptr, 0);
    }
}

// Bytes into the far end of the line without a pause, until stopped.
class Flood {
public:
    explicit Flood(int master)
        : thread_([this, master] {
              const std::vector<std::uint8_t> block(8192, 0x55);
              while (!stop_) {
                  pollfd fd{master, POLLOUT, 0};
                  if (::poll(&fd, 1, 20) > 0) {
                      const ssize_t n = ::write(master, block.data(), block.size());
                      written_ += std::max<ssize_t>(n, 0);
                  }
              }
          }) {}
    ~Flood() {
        stop_ = true;
        thread_.join();
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;
    long long written() const { return written_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long long> written_{0};
    std::thread thread_;
};

// A silent line for --idle open: the far end of a pseudo-terminal of our own.
int silentLine(const std::filesystem::path& link) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
        return -1;
    }
    std::filesystem::create_symlink(name, link);
    return master;
}

QString simCaptured(const QString& output, const char* pattern) {
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(output);
    return match.hasMatch() ? match.captured(1) : QString("?");
}

} // namespace

int main(int argc, char** argv) {
    preferSocketRepaints();
    QApplication app(argc, argv);
    app.setApplicationName("compass-soak");
    useConsoleStyle(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A console window against compass-sim for a while, with recording on.");
    parser.addHelpOption();
    const QCommandLineOption console({"c", "console"}, "25 or 20 (25).", "N", "25");
    const QCommandLineOption seconds("seconds", "How long (60).", "S", "60");
    const QCommandLineOption baud("baud", "Line rate (38400).", "B", "38400");
    const QCommandLineOption fps("fps", "Frames a second asked of the simulator (as many as fit).",
                                 "F", "1000");
    const QCommandLineOption pause("pause", "Pause after every frame in ms (5).", "MS", "5");
    const QCommandLineOption pace("pace", "byte or frame (byte).", "HOW", "byte");
    const QCommandLineOption sim("sim", "The simulator.", "PATH");
    const QCommandLineOption load("load", "One busy process per core beside the run.");
    const QCommandLineOption heldUp("held-up", "Block the window thread 50 ms once a second.");
    const QCommandLineOption hidden("hidden", "Never show the window.");
    const QCommandLineOption idle(
        "idle", "No simulator: the port open on a silent line, or closed.", "open|closed");
    const QCommandLineOption flood("flood", "No simulator: the line floods bytes without a pause.");
    parser.addOptions(
        {console, seconds, baud, fps, pause, pace, sim, load, heldUp, hidden, idle, flood});
    parser.process(app);

    Settings s;
    s.console = parser.value(console).toInt();
    s.seconds = parser.value(seconds).toDouble();
    s.baud = parser.value(baud).toInt();
    s.fps = parser.value(fps).toDouble();
    s.pauseMs = parser.value(pause).toDouble();
    s.pace = parser.value(pace);
    s.sim = parser.isSet(sim)
                ? parser.value(sim)
                : qEnvironmentVariable("COMPASS_SIM", QCoreApplication::applicationDirPath() +
                                                          "/../sim/compass-sim");
    s.load = parser.isSet(load);
    s.heldUp = parser.isSet(heldUp);
    s.hidden = parser.isSet(hidden);
    s.idle = parser.value(idle);
    s.flood = parser.isSet(flood);
    if ((s.console != 25 && s.console != 20) || s.seconds <= 0 ||
        (!s.idle.isEmpty() && s.idle != "open" && s.idle != "closed") ||
        (s.flood && !s.idle.isEmpty())) {
        std::fprintf(stderr, "compass-soak: bad option\n%s", qPrintable(parser.helpText()));
        return 2;
    }
    const std::size_t frameLength =
        static_cast<std::size_t>(protocolNamed(std::to_string(s.console))->intake.frameLength);

    QTemporaryDir ports;
    QTemporaryDir root;
    const std::filesystem::path portsFolder(ports.path().toStdString());
    const std::filesystem::path rootFolder(root.path().toStdString());
    const std::filesystem::path link = portsFolder / "com1";

    QProcess simulator;
    const QString simLog = ports.filePath("compass-sim.log");
    const bool simulated = s.idle.isEmpty() && !s.flood;
    int silent = -1;
    if (simulated) {
        // The simulator writes to a file: pipes would be polled by this
        // process's event loop, a cost the program itself does not have.
        simulator.setProcessChannelMode(QProcess::MergedChannels);
        simulator.setStandardOutputFile(simLog);
        simulator.start(s.sim, {"--protocol", QString::number(s.console), "--port", "1", "--baud",
                                QString::number(s.baud), "--fps", QString::number(s.fps), "--pause",
                                QString::number(s.pauseMs), "--pace", s.pace, "--ports-folder",
                                ports.path()});
        if (!simulator.waitForStarted(5000)) {
            std::fprintf(stderr, "compass-soak: cannot start %s\n", qPrintable(s.sim));
            return 1;
        }
        QElapsedTimer waited;
        waited.start();
        QFile log(simLog);
        // The simulator's own note says its line is linked.
        while (waited.elapsed() < 10000) {
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains(", linked as ")) {
                break;
            }
            log.close();
            QThread::msleep(10);
        }
    } else if (s.idle == "open" || s.flood) {
        silent = silentLine(link);
        if (silent < 0) {
            std::fprintf(stderr, "compass-soak: no pseudo-terminal\n");
            return 1;
        }
    }

    SerialPort realPort{PortResolver(portsFolder, portsFolder / "no-devices")};
    TallyingLink port(realPort, frameLength);
    ConsoleRun run =
        s.console == 25 ? makeCompass25(port, rootFolder) : makeCompass20(port, rootFolder);
    if (!s.hidden) {
        run.window->show();
    }
    run.window->findChild<QComboBox*>("Combo1")->setEditText(QString::number(s.baud));
    if (s.idle != "closed") {
        button(*run.window, "Command25")->click();
        if (run.console->portCaption() != "关闭串口") {
            std::fprintf(stderr, "compass-soak: the port did not open\n");
            return 1;
        }
    }

    std::vector<pid_t> loadProcesses;
    if (s.load) {
        loadProcesses = startLoad();
    }
    std::unique_ptr<Flood> flooding;
    if (s.flood) {
        flooding = std::make_unique<Flood>(silent);
    }
    double peakMb = residentMb();
    const double startMb = peakMb;
    // How late the window thread got round to a timer: a frozen window shows here.
    QElapsedTimer sinceTick;
    sinceTick.start();
    long long mostLateMs = 0;
    QTimer everySecond;
    everySecond.setTimerType(Qt::PreciseTimer);
    everySecond.setInterval(1000);
    QObject::connect(&everySecond, &QTimer::timeout, [&] {
        mostLateMs = std::max(mostLateMs, sinceTick.restart() - 1000);
        peakMb = std::max(peakMb, residentMb());
        if (s.heldUp) {
            // A window thread busy elsewhere: painting, a slow disk.
            std::this_thread::sleep_for(50ms);
        }
    });
    everySecond.start();

    // CPU time and wakeups are counted once the window has settled: its first
    // paint loads fonts and lays out every control, once a run.
    rusage before{};
    QElapsedTimer clock;
    const double settleSeconds = std::min(2.0, s.seconds / 4);
    QTimer::singleShot(static_cast<int>(settleSeconds * 1000), Qt::PreciseTimer, &app, [&] {
        getrusage(RUSAGE_SELF, &before);
        clock.start();
    });
    double elapsed = 0;
    rusage after{};
    long linesInFile = 0;
    QTimer::singleShot(static_cast<int>(s.seconds * 1000), Qt::PreciseTimer, &app, [&] {
        elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
        getrusage(RUSAGE_SELF, &after);
        peakMb = std::max(peakMb, residentMb());
        stopLoad(loadProcesses);
        flooding.reset();
        if (simulated) {
            // The module stops after the frame on its way (and one more); the
            // console takes those before the end, so that frames sent and
            // accepted compare exactly.
            run.stopModule();
        }
        QTimer::singleShot(1000, &app, [&] {
            // Counted before a window's exit may move the record file.
            linesInFile = countLines(run.recordFile());
            app.quit();
        });
    });
    app.exec();
    everySecond.stop();

    QString simOutput;
    if (simulated) {
        simulator.terminate();
        simulator.waitForFinished(5000);
        QFile simFile(simLog);
        simOutput =
            simFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(simFile.readAll()) : QString();
    }
    if (silent >= 0) {
        ::close(silent);
    }

    const double cpu = cpuSeconds(after) - cpuSeconds(before);
    const double wakeups = static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / elapsed;
    std::printf("run                  compass%d, %.1f s at %d baud, %s%s%s%s\n", s.console,
                s.seconds, s.baud,
                simulated ? qPrintable(QString("simulator asked for %1 frames/s, %2 ms "
                                               "apart, paced by %3")
                                           .arg(s.fps)
                                           .arg(s.pauseMs)
                                           .arg(s.pace))
                : s.flood ? "a line that floods bytes without a pause"
                          : qPrintable("idle, port " + s.idle),
                s.load ? ", one busy process per core" : "",
                s.heldUp ? ", window thread held up 50 ms a second" : "",
                s.hidden ? ", window hidden" : "");
    for (const QString& line : simOutput.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("compass-sim:")) {
            std::printf("                     %s\n", qPrintable(line));
        }
    }
    const QString sent = simCaptured(simOutput, R"(compass-sim: (\d+) frames? sent)");
    const QString clean = simCaptured(simOutput, R"(sent cleanly: (\d+) frames)");
    std::printf("frames sent          %s\n", qPrintable(sent));
    std::printf("sent cleanly         %s\n", qPrintable(clean));
    std::printf("accepted             %llu\n",
                static_cast<unsigned long long>(run.console->counts().accepted));
    std::printf("recorded             %llu counted, %ld in the file\n",
                static_cast<unsigned long long>(run.console->counts().recordLines), linesInFile);
    std::printf("errors shown         %s\n", run.errors().c_str());
    std::printf("wrong reads          %s\n", port.wrongReads().c_str());
    std::printf("window thread        at most %lld ms late for a 1 s timer\n", mostLateMs);
    std::printf("CPU                  %.2f s in %.1f s from %.1f s on, %.2f %% of one core\n", cpu,
                elapsed, settleSeconds, 100.0 * cpu / elapsed);
    // Each time a thread of this process sleeps and is woken again (a timer,
    // bytes, a repaint) counts as one voluntary switch.
    std::printf("wakeups              %.0f a second\n", wakeups);
    std::printf("memory               %.1f MB at start, %.1f MB at the end, %.1f MB peak\n",
                startMb, residentMb(), peakMb);
    // One line for scripts: console sent clean accepted recorded errors cpu%
    // wakeups peakMB lateMs
    std::printf("row compass%d %s %s %llu %ld %llu %.2f %.0f %.1f %lld\n", s.console,
                qPrintable(sent), qPrintable(clean),
                static_cast<unsigned long long>(run.console->counts().accepted), linesInFile,
                static_cast<unsigned long long>(run.errorCount()), 100.0 * cpu / elapsed, wakeups,
                peakMb, mostLateMs);
    return 0;
}
