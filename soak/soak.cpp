// compass-soak: one console window (compass25 or compass20) against
// compass-sim on a pseudo-terminal for a while, recording on, in this process,
// which runs the same window, port and line reader as the program. Prints the
// frames the simulator sent and sent cleanly beside the frames the console
// accepted and recorded, the errors it showed, and this process's CPU time,
// wakeups and peak memory. With --idle it measures a console whose port is
// open on a silent line (or closed) instead, with --flood one whose line
// floods bytes without a pause.
#include "calibration_view/calibration_view_texts.h"
#include "compass20/window/console20_window.h"
#include "compass25/console25.h"
#include "compass25/window/console25_window.h"
#include "console_common/widgets/console_style.h"
#include "console_common/widgets/program_start.h"
#include "platform/local_time.h"
#include "platform/serial/serial_port.h"
#include "trend_view/trend_texts.h"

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
#include <sstream>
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
    bool load = false;        // one busy process per core beside the run
    bool heldUp = false;      // the window thread blocked for 50 ms once a second
    bool hidden = false;      // the window never shown: everything but painting
    QString idle;             // "open" or "closed": no simulator, nothing on the line
    bool flood = false;       // no simulator: bytes without a pause, as fast as the line takes them
    bool trafficView = false; // the traffic view open the whole run
    bool deviceList = false;  // the device list open the whole run
    bool stripHidden = false; // the health strip never drawn, to weigh what drawing it costs
    bool trendView = false;   // the trend view open the whole run
    bool calibrationView = false; // the calibration view open the whole run
    int memoryEvery = 0;          // seconds between two memory lines, 0 for none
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

// CPU seconds and voluntary context switches of each of this process's
// threads by name (the window thread is named for the program).
struct ThreadUse {
    double cpu = 0;
    long long wakeups = 0;
};
std::map<std::string, ThreadUse> threadUse() {
    std::map<std::string, ThreadUse> use;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream statFile(task.path() / "stat");
        std::string stat;
        std::getline(statFile, stat);
        const std::size_t close = stat.rfind(')');
        const std::size_t open = stat.find('(');
        if (close == std::string::npos || open == std::string::npos) {
            continue;
        }
        ThreadUse& entry = use[stat.substr(open + 1, close - open - 1)];
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        // utime and stime are fields 14 and 15; the state, field 3, comes first here.
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i >= 14) {
                entry.cpu += std::stod(field) / tick;
            }
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                entry.wakeups += std::stoll(line.substr(24));
            }
        }
    }
    return use;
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

// The reads the console took that were not one frame long, by their length
// (twice the frame and more: frames run together; less than one: a frame
// cut), as its stream sends them out.
class WrongReadTally final : public ReadingSink {
public:
    void rejected(const RejectedRead& read) override {
        if (read.kind == Rejection::Kind::Length) {
            ++wrongReads_[read.length];
        }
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
    std::map<std::size_t, long> wrongReads_;
};

// Either console with its started window, and what the soak needs of it
// beyond what both share.
struct ConsoleRun {
    std::shared_ptr<ConsoleCore> console;
    std::function<std::string()> errors; // what the console showed, in words
    std::function<std::optional<std::filesystem::path>()> recordFile;
    // Last, so that the window goes before the console it draws.
    std::unique_ptr<QWidget> window;
    QPushButton* portButton = nullptr;
    QComboBox* baudList = nullptr;
    QPushButton* singleOutput = nullptr;
    LineViews* lineViews = nullptr;

    void stopModule() { singleOutput->click(); }
    // Reads it took for no good frame.
    std::uint64_t errorCount() const {
        return console->counts().wrongLength + console->counts().checksumError;
    }
};

// The run holds the window and the controls it works, which both windows have.
template <typename Control, typename Form>
void holdWindow(ConsoleRun& run, std::unique_ptr<Form> form) {
    run.portButton = form->template control<QPushButton>(Control::PortButton);
    run.baudList = form->template control<QComboBox>(Control::BaudList);
    run.singleOutput = form->template control<QPushButton>(Control::SingleOutput);
    run.lineViews = &form->lineViews();
    run.window = std::move(form);
}

ConsoleRun makeCompass25(SerialLink& link, const std::filesystem::path& root) {
    auto console = std::make_shared<Console25>(link, root, localNow);
    auto form = std::make_unique<compass25::Console25Window>(*console);
    form->start();
    // Recording on: "停止保存数据" switches the frame record on.
    form->control<QPushButton>(compass25::Control::StartRecording)->click();
    ConsoleRun run;
    run.console = console;
    holdWindow<compass25::Control>(run, std::move(form));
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
    auto form = std::make_unique<compass20::Console20Window>(*console);
    form->start();
    ConsoleRun run;
    run.console = console;
    holdWindow<compass20::Control>(run, std::move(form));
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

// The command line; nothing when it is no good (said on stderr).
std::optional<Settings> parseSettings(const QApplication& app) {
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
    const QCommandLineOption mitshm("mitshm", "Repaints through X shared memory, not the socket.");
    const QCommandLineOption trafficView("traffic-view", "The traffic view open the whole run.");
    const QCommandLineOption deviceList("device-list", "The device list open the whole run.");
    const QCommandLineOption stripHidden("strip-hidden", "The health strip never drawn.");
    const QCommandLineOption trendView("trend-view", "The trend view open the whole run.");
    const QCommandLineOption calibrationView("calibration-view",
                                             "The calibration view open the whole run.");
    const QCommandLineOption memoryEvery(
        "memory-every", "A line of the resident memory every S seconds of the run.", "S", "0");
    parser.addOptions({console, seconds, baud, fps, pause, pace, sim, load, heldUp, hidden, idle,
                       flood, mitshm, trafficView, deviceList, stripHidden, trendView,
                       calibrationView, memoryEvery});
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
    s.trafficView = parser.isSet(trafficView);
    s.deviceList = parser.isSet(deviceList);
    s.stripHidden = parser.isSet(stripHidden);
    s.trendView = parser.isSet(trendView);
    s.calibrationView = parser.isSet(calibrationView);
    s.memoryEvery = parser.value(memoryEvery).toInt();
    if ((s.console != 25 && s.console != 20) || s.seconds <= 0 ||
        (!s.idle.isEmpty() && s.idle != "open" && s.idle != "closed") ||
        (s.flood && !s.idle.isEmpty()) || s.memoryEvery < 0) {
        std::fprintf(stderr, "compass-soak: bad option\n%s", qPrintable(parser.helpText()));
        return std::nullopt;
    }
    return s;
}

// The far end of the console's line, in folders of the run's own: the
// simulator, a silent pseudo-terminal (--idle open, --flood) or nothing.
class FarEnd {
public:
    explicit FarEnd(const Settings& s)
        : s_(s), simulated_(s.idle.isEmpty() && !s.flood),
          simLog_(ports_.filePath("compass-sim.log")) {}
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    // False, said on stderr, when the line cannot be made.
    bool start() {
        if (simulated_) {
            return startSimulator();
        }
        if (s_.idle == "open" || s_.flood) {
            silent_ = silentLine(portsFolder() / "com1");
            if (silent_ < 0) {
                std::fprintf(stderr, "compass-soak: no pseudo-terminal\n");
                return false;
            }
        }
        return true;
    }

    // Ends the simulator and closes the silent line; what the simulator said.
    QString finish() {
        QString said;
        if (simulated_) {
            simulator_.terminate();
            simulator_.waitForFinished(5000);
            QFile simFile(simLog_);
            said = simFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(simFile.readAll())
                                                     : QString();
        }
        if (silent_ >= 0) {
            ::close(silent_);
            silent_ = -1;
        }
        return said;
    }

    bool simulated() const { return simulated_; }
    int silentMaster() const { return silent_; }
    std::filesystem::path portsFolder() const { return ports_.path().toStdString(); }
    std::filesystem::path rootFolder() const { return root_.path().toStdString(); }

private:
    bool startSimulator() {
        // The simulator writes to a file: pipes would be polled by this
        // process's event loop, a cost the program itself does not have.
        simulator_.setProcessChannelMode(QProcess::MergedChannels);
        simulator_.setStandardOutputFile(simLog_);
        simulator_.start(s_.sim, {"--protocol", QString::number(s_.console), "--port", "1",
                                  "--baud", QString::number(s_.baud), "--fps",
                                  QString::number(s_.fps), "--pause", QString::number(s_.pauseMs),
                                  "--pace", s_.pace, "--ports-folder", ports_.path()});
        if (!simulator_.waitForStarted(5000)) {
            std::fprintf(stderr, "compass-soak: cannot start %s\n", qPrintable(s_.sim));
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        QFile log(simLog_);
        // The simulator's own note says its line is linked.
        while (waited.elapsed() < 10000) {
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains(", linked as ")) {
                break;
            }
            log.close();
            QThread::msleep(10);
        }
        return true;
    }

    const Settings& s_;
    QTemporaryDir ports_;
    QTemporaryDir root_;
    bool simulated_;
    QString simLog_;
    QProcess simulator_;
    int silent_ = -1;
};

// The window shown (unless hidden) at the run's rate, its port open unless
// the run is idle with it closed; false, said on stderr, when it did not open.
bool showAndOpen(ConsoleRun& run, const Settings& s) {
    if (!s.hidden) {
        run.window->show();
        if (s.trafficView) {
            run.lineViews->trafficWindow().toggle();
        }
        if (s.deviceList) {
            run.lineViews->deviceListWindow().toggle();
        }
        // As a technician opens them: by their buttons in the strip.
        for (const auto& [open, title] : {std::pair{s.trendView, trend_text::kTitle},
                                          std::pair{s.calibrationView, calibration_text::kTitle}}) {
            if (!open) {
                continue;
            }
            auto* button = run.window->findChild<QPushButton*>(
                QStringLiteral("ViewButton") + QString::fromUtf8(title.data(), title.size()));
            if (button == nullptr) {
                std::fprintf(stderr, "compass-soak: no button for a view\n");
                return false;
            }
            button->click();
        }
        if (s.stripHidden) {
            if (auto* strip = run.window->findChild<QWidget*>("HealthStrip")) {
                strip->hide();
            }
        }
    }
    run.baudList->setEditText(QString::number(s.baud));
    if (s.idle != "closed") {
        run.portButton->click();
        if (run.console->portCaption() != "关闭串口") {
            std::fprintf(stderr, "compass-soak: the port did not open\n");
            return false;
        }
    }
    return true;
}

// What the run measured of this process.
struct Measured {
    double settleSeconds = 0;
    double elapsed = 0;
    rusage before{};
    rusage after{};
    long linesInFile = 0;
    double startMb = 0;
    double peakMb = 0;
    long long mostLateMs = 0;
    std::map<std::string, ThreadUse> threadsBefore;
    std::map<std::string, ThreadUse> threadsAfter;

    double cpu() const { return cpuSeconds(after) - cpuSeconds(before); }
    double wakeups() const {
        return static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / elapsed;
    }
};

// The event loop for the run's seconds, with the load and the flood beside it.
Measured runFor(QApplication& app, const Settings& s, ConsoleRun& run, const FarEnd& farEnd) {
    std::vector<pid_t> loadProcesses;
    if (s.load) {
        loadProcesses = startLoad();
    }
    std::unique_ptr<Flood> flooding;
    if (s.flood) {
        flooding = std::make_unique<Flood>(farEnd.silentMaster());
    }
    Measured m;
    m.peakMb = residentMb();
    m.startMb = m.peakMb;
    // How late the window thread got round to a timer: a frozen window shows here.
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer everySecond;
    everySecond.setTimerType(Qt::PreciseTimer);
    everySecond.setInterval(1000);
    QObject::connect(&everySecond, &QTimer::timeout, [&] {
        m.mostLateMs = std::max(m.mostLateMs, sinceTick.restart() - 1000);
        m.peakMb = std::max(m.peakMb, residentMb());
        if (s.heldUp) {
            // A window thread busy elsewhere: painting, a slow disk.
            std::this_thread::sleep_for(50ms);
        }
    });
    everySecond.start();
    // Whether the memory stays flat over a long run, not only its peak.
    QElapsedTimer sinceStart;
    sinceStart.start();
    QTimer memoryLines;
    QObject::connect(&memoryLines, &QTimer::timeout, [&] {
        std::printf("memory               %.0f s: %.1f MB\n",
                    static_cast<double>(sinceStart.elapsed()) / 1000.0, residentMb());
        std::fflush(stdout);
    });
    if (s.memoryEvery > 0) {
        memoryLines.start(s.memoryEvery * 1000);
    }

    // CPU time and wakeups are counted once the window has settled: its first
    // paint loads fonts and lays out every control, once a run.
    QElapsedTimer clock;
    m.settleSeconds = std::min(2.0, s.seconds / 4);
    QTimer::singleShot(static_cast<int>(m.settleSeconds * 1000), Qt::PreciseTimer, &app, [&] {
        getrusage(RUSAGE_SELF, &m.before);
        m.threadsBefore = threadUse();
        clock.start();
    });
    QTimer::singleShot(static_cast<int>(s.seconds * 1000), Qt::PreciseTimer, &app, [&] {
        m.elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
        getrusage(RUSAGE_SELF, &m.after);
        m.threadsAfter = threadUse();
        m.peakMb = std::max(m.peakMb, residentMb());
        stopLoad(loadProcesses);
        flooding.reset();
        if (farEnd.simulated()) {
            // The module stops after the frame on its way (and one more); the
            // console takes those before the end, so that frames sent and
            // accepted compare exactly.
            run.stopModule();
        }
        QTimer::singleShot(1000, &app, [&] {
            // Counted before a window's exit may move the record file.
            m.linesInFile = countLines(run.recordFile());
            app.quit();
        });
    });
    app.exec();
    everySecond.stop();
    return m;
}

void report(const Settings& s, const Measured& m, const ConsoleRun& run,
            const WrongReadTally& tally, const QString& simOutput, bool simulated) {
    std::printf("run                  compass%d, %.1f s at %d baud, %s%s%s%s%s%s%s%s%s\n",
                s.console, s.seconds, s.baud,
                simulated ? qPrintable(QString("simulator asked for %1 frames/s, %2 ms "
                                               "apart, paced by %3")
                                           .arg(s.fps)
                                           .arg(s.pauseMs)
                                           .arg(s.pace))
                : s.flood ? "a line that floods bytes without a pause"
                          : qPrintable("idle, port " + s.idle),
                s.load ? ", one busy process per core" : "",
                s.heldUp ? ", window thread held up 50 ms a second" : "",
                s.hidden ? ", window hidden" : "", s.trafficView ? ", traffic view open" : "",
                s.deviceList ? ", device list open" : "", s.stripHidden ? ", strip hidden" : "",
                s.trendView ? ", trend view open" : "",
                s.calibrationView ? ", calibration view open" : "");
    for (const QString& line : simOutput.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("compass-sim:")) {
            std::printf("                     %s\n", qPrintable(line));
        }
    }
    const QString sent = simCaptured(simOutput, R"(compass-sim: (\d+) frames? sent)");
    const QString clean = simCaptured(simOutput, R"(sent cleanly: (\d+) frames)");
    const auto accepted = static_cast<unsigned long long>(run.console->counts().accepted);
    std::printf("frames sent          %s\n", qPrintable(sent));
    std::printf("sent cleanly         %s\n", qPrintable(clean));
    std::printf("accepted             %llu\n", accepted);
    std::printf("recorded             %llu counted, %ld in the file\n",
                static_cast<unsigned long long>(run.console->counts().recordLines), m.linesInFile);
    std::printf("errors shown         %s\n", run.errors().c_str());
    std::printf("wrong reads          %s\n", tally.wrongReads().c_str());
    std::printf("window thread        at most %lld ms late for a 1 s timer\n", m.mostLateMs);
    std::printf("CPU                  %.2f s in %.1f s from %.1f s on, %.2f %% of one core\n",
                m.cpu(), m.elapsed, m.settleSeconds, 100.0 * m.cpu() / m.elapsed);
    // Each time a thread of this process sleeps and is woken again (a timer,
    // bytes, a repaint) counts as one voluntary switch.
    std::printf("wakeups              %.0f a second\n", m.wakeups());
    // In clock ticks of the system (10 ms), so short runs show little here.
    for (const auto& [name, use] : m.threadsAfter) {
        const auto was = m.threadsBefore.find(name);
        const ThreadUse before = was == m.threadsBefore.end() ? ThreadUse{} : was->second;
        std::printf("thread               %-16s %.2f %% of one core, %.0f wakeups a second\n",
                    name.c_str(), 100.0 * (use.cpu - before.cpu) / m.elapsed,
                    static_cast<double>(use.wakeups - before.wakeups) / m.elapsed);
    }
    std::printf("memory               %.1f MB at start, %.1f MB at the end, %.1f MB peak\n",
                m.startMb, residentMb(), m.peakMb);
    // One line for scripts: console sent clean accepted recorded errors cpu%
    // wakeups peakMB lateMs
    std::printf("row compass%d %s %s %llu %ld %llu %.2f %.0f %.1f %lld\n", s.console,
                qPrintable(sent), qPrintable(clean), accepted, m.linesInFile,
                static_cast<unsigned long long>(run.errorCount()), 100.0 * m.cpu() / m.elapsed,
                m.wakeups(), m.peakMb, m.mostLateMs);
}

} // namespace

int main(int argc, char** argv) {
    // --mitshm: repaints through shared memory, as Qt sends them by default,
    // to weigh them against the program's X socket.
    if (std::find_if(argv + 1, argv + argc,
                     [](const char* a) { return std::string(a) == "--mitshm"; }) == argv + argc) {
        preferSocketRepaints();
    }
    QApplication app(argc, argv);
    app.setApplicationName("compass-soak");
    useConsoleStyle(app);
    const std::optional<Settings> settings = parseSettings(app);
    if (!settings) {
        return 2;
    }
    const Settings& s = *settings;

    FarEnd farEnd(s);
    if (!farEnd.start()) {
        return 1;
    }
    const std::filesystem::path portsFolder = farEnd.portsFolder();
    SerialPort realPort{PortResolver(portsFolder, portsFolder / "no-devices")};
    // Before the run, so that it outlives the console it follows.
    WrongReadTally tally;
    ConsoleRun run = s.console == 25 ? makeCompass25(realPort, farEnd.rootFolder())
                                     : makeCompass20(realPort, farEnd.rootFolder());
    run.console->addSink(tally);
    if (!showAndOpen(run, s)) {
        return 1;
    }

    const Measured measured = runFor(app, s, run, farEnd);
    const QString simOutput = farEnd.finish();
    report(s, measured, run, tally, simOutput, farEnd.simulated());
    return 0;
}
