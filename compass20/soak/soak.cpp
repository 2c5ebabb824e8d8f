// compass20 against compass-sim --protocol 20 on a pseudo-terminal for a
// while: frames sent and accepted, log lines, dropped reads, CPU time and peak
// memory of this process, which runs the same window as the program.
#include "compass20/console20.h"
#include "console_widgets/console_style.h"
#include "form1.h"
#include "link/serial_port.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>

namespace {

using namespace compass;

struct Settings {
    double seconds = 60;
    int baud = 38400;
    // 20 bytes take 5.2 ms at 38400 baud; with a pause of 5 ms between frames,
    // what the settle rule at a 2 ms poll safely needs, the line carries 98
    // frames a second.
    double fps = 98;
    double pauseMs = 5;
    QString pace = "byte";
    QString sim;
};

double cpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long countLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    long lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
    }
    return lines;
}

// The real port, with a tally of the reads that were not one frame long, by
// their length (twice the frame and more: frames run together, less than one:
// a frame cut).
class TallyingLink : public SerialLink {
public:
    TallyingLink(SerialLink& port, std::size_t frameLength)
        : port_(port), frameLength_(frameLength) {}

    OpenResult open(std::int16_t portNumber) override { return port_.open(portNumber); }
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    void setSettings(const LineSettings& settings) override { port_.setSettings(settings); }
    LineSettings settings() const override { return port_.settings(); }
    void setReadHandler(std::function<void(LineRead)> handler) override {
        if (!handler) {
            port_.setReadHandler(nullptr);
            return;
        }
        port_.setReadHandler([this, handler = std::move(handler)](LineRead read) {
            if (read.bytes.size() != frameLength_) {
                ++wrongReads_[read.bytes.size()];
            }
            handler(std::move(read));
        });
    }
    void setLostHandler(std::function<void()> handler) override {
        port_.setLostHandler(std::move(handler));
    }
    std::string deviceName(std::int16_t portNumber) const override {
        return port_.deviceName(portNumber);
    }
    bool write(const ByteBuffer& bytes) override { return port_.write(bytes); }

    std::string wrongReads() const {
        std::string text;
        for (const auto& [length, count] : wrongReads_) {
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " of " +
                    std::to_string(length) + " bytes";
        }
        return text.empty() ? "none" : text;
    }

private:
    SerialLink& port_;
    std::size_t frameLength_;
    std::map<std::size_t, long> wrongReads_;
};

int usage() {
    std::fprintf(stderr, "usage: compass20-soak [--seconds S] [--baud B] [--fps F] [--pause MS]\n"
                         "                      [--pace byte|frame] [--sim PATH]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace compass;
    QApplication app(argc, argv);
    useConsoleStyle(app);

    Settings s;
    s.sim = qEnvironmentVariable("COMPASS_SIM",
                                 QCoreApplication::applicationDirPath() + "/../sim/compass-sim");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size()) {
            return usage();
        }
        const QString& name = args[i];
        const QString value = args[++i];
        if (name == "--seconds") {
            s.seconds = value.toDouble();
        } else if (name == "--baud") {
            s.baud = value.toInt();
        } else if (name == "--fps") {
            s.fps = value.toDouble();
        } else if (name == "--pause") {
            s.pauseMs = value.toDouble();
        } else if (name == "--pace") {
            s.pace = value;
        } else if (name == "--sim") {
            s.sim = value;
        } else {
            return usage();
        }
    }

    QTemporaryDir ports;
    QTemporaryDir root;
    // The simulator writes to a file: pipes would be polled on every turn of
    // this process's event loop, a cost the program itself does not have.
    QProcess sim;
    const QString simLog = ports.filePath("compass-sim.log");
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.setStandardOutputFile(simLog);
    sim.start(s.sim, {"--protocol", "20", "--port", "1", "--baud", QString::number(s.baud), "--fps",
                      QString::number(s.fps), "--pause", QString::number(s.pauseMs), "--pace",
                      s.pace, "--ports-folder", ports.path()});
    if (!sim.waitForStarted(5000)) {
        std::fprintf(stderr, "soak: cannot start %s\n", qPrintable(s.sim));
        return 1;
    }
    const QString link = ports.path() + "/com1";
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(link) && waited.elapsed() < 5000) {
        QThread::msleep(10);
    }

    const std::filesystem::path rootPath(root.path().toStdString());
    SerialPort realPort{PortResolver(ports.path().toStdString())};
    TallyingLink port(realPort, kLegacyFrameLength);
    Console20 console(port, Console20Folders{rootPath, rootPath / "Program Files"});
    compass20::Form1 form(console);
    form.start(localNow());
    form.show();

    form.findChild<QComboBox*>("Combo1")->setEditText(QString::number(s.baud));
    form.findChild<QPushButton*>("Command25")->click();
    if (console.portCaption() != "关闭串口") {
        std::fprintf(stderr, "soak: the port did not open (%s)\n", console.portLine().c_str());
        return 1;
    }

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer run;
    run.start();
    rusage after{};
    double elapsed = 0;
    long linesInFile = 0;
    QTimer::singleShot(static_cast<int>(s.seconds * 1000), Qt::PreciseTimer, &app, [&] {
        elapsed = static_cast<double>(run.elapsed()) / 1000.0;
        getrusage(RUSAGE_SELF, &after);
        // Through the window's own button the module stops after the frame on
        // its way and one more; the console takes those before the end, so
        // that frames sent and accepted compare exactly.
        form.findChild<QPushButton*>("Command110")->click();
        QTimer::singleShot(500, &app, [&] {
            // Counted before the window's exit deletes the data-record file.
            linesInFile = countLines(*console.dataRecordPath());
            app.quit();
        });
    });
    app.exec();

    sim.terminate();
    sim.waitForFinished(5000);
    QFile simFile(simLog);
    const QString simOutput =
        simFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(simFile.readAll()) : QString();

    const Console20Counts& counts = console.counts();
    const double cpu = cpuSeconds(after) - cpuSeconds(before);
    std::printf("run                  %.1f s at %d baud, simulator asked for %.1f frames/s, "
                "%g ms apart, paced by %s\n",
                elapsed, s.baud, s.fps, s.pauseMs, qPrintable(s.pace));
    for (const QString& line : simOutput.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("compass-sim:")) {
            std::printf("                     %s\n", qPrintable(line));
        }
    }
    const QRegularExpressionMatch sent =
        QRegularExpression(R"((\d+) frames? sent)").match(simOutput);
    std::printf("frames sent          %s\n",
                sent.hasMatch() ? qPrintable(sent.captured(1)) : "(not reported by the simulator)");
    std::printf("frames accepted      %llu\n", static_cast<unsigned long long>(counts.accepted));
    std::printf("log lines            %llu counted, %ld in the file\n",
                static_cast<unsigned long long>(counts.logLines), linesInFile);
    std::printf("errors               %llu reads of the wrong length (dropped without a word), "
                "%llu log lines not written\n",
                static_cast<unsigned long long>(counts.wrongLength),
                static_cast<unsigned long long>(counts.logFailures));
    std::printf("wrong reads          %s\n", port.wrongReads().c_str());
    std::printf("CPU time             %.2f s, %.2f %% of one core\n", cpu, 100.0 * cpu / elapsed);
    // Each time the process sleeps and is woken again (a timer, bytes, a
    // repaint) counts as one voluntary switch.
    std::printf("wakeups              %.0f a second\n",
                static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / elapsed);
    std::printf("peak memory          %.1f MB\n", static_cast<double>(after.ru_maxrss) / 1024.0);
    return 0;
}
