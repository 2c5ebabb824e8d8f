// compass-log: records a compass module's frames without a window.
#include "link/port_panel.h"
#include "link/serial_port.h"
#include "logger/log_options.h"
#include "logger/mqtt_publisher.h"
#include "logger/port_read_source.h"
#include "logger/recorder.h"
#include "protocol25/command_frames.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace compass;
using namespace compass::logger;
using namespace std::chrono_literals;

// Everything meant for the user goes to stderr, so rows on standard output stay a clean file or
// pipe.
void note(const std::string& text) {
    std::fprintf(stderr, "compass-log: %s\n", text.c_str());
}

// Why the port did not open, in the consoles' words and ours.
std::string portProblem(const OpenResult& result, const SerialPort& port,
                        const LogOptions& options) {
    // A device given by path is named just as the user typed it. A numbered port also shows its
    // device in brackets, or the places that belong to the number when none was found.
    std::string line =
        options.device.empty() ? "port " + std::to_string(options.port) : options.device;
    if (options.device.empty()) {
        const std::string device = port.deviceName(options.port);
        line += device.empty() ? " (" + PortResolver::defaultPortsFolder().string() + "/com" +
                                     std::to_string(options.port) + ", /dev)"
                               : " (" + device + ")";
    }
    // None and Other both leave the switch for the general text at the end. The access case builds
    // its advice from the device's group, or falls back on the word GROUP when the group is not
    // known.
    switch (result.failure) {
    case PortFailure::NotFound:
        return std::string(port_texts::kNotFound) + ": no such port: " + line;
    case PortFailure::InUse:
        return std::string(port_texts::kInUse) + ": " + line + " is in use by another program";
    case PortFailure::AccessDenied:
        return std::string(port_texts::kAccessDenied) + ": no access to " + line +
               "; join the group " +
               (result.deviceGroup.empty() ? "of the device" : result.deviceGroup) +
               " (usermod -aG " + (result.deviceGroup.empty() ? "GROUP" : result.deviceGroup) +
               " $USER) and log in again";
    case PortFailure::None:
    case PortFailure::Other:
        break;
    }
    return "cannot open " + line;
}

// The commands asked for at start, in the order they go out.
std::vector<ByteBuffer> startCommands(const LogOptions& options) {
    // Rate, single and continuous are separate options and may be combined. The order of the
    // pushes is the order on the line, so the rate is set before output is asked for.
    std::vector<CommandCode> codes;
    if (options.rate) {
        // Rate 1 maps to Rate1 and rate 4 to the code three above it, which holds only while the
        // rate codes follow one another without a gap.
        codes.push_back(
            static_cast<CommandCode>(static_cast<int>(CommandCode::Rate1) + *options.rate - 1));
    }
    if (options.single) {
        codes.push_back(CommandCode::SingleOutput);
    }
    if (options.continuous) {
        codes.push_back(CommandCode::ContinuousOutput);
    }
    std::vector<ByteBuffer> frames;
    for (const CommandCode code : codes) {
        frames.push_back(
            options.protocol->command(options.address, static_cast<std::uint8_t>(code)));
    }
    return frames;
}

// One run from the open port to the summary.
class LogRun {
public:
    // Keeps the descriptor as a plain number and never closes it; it has to stay open as long as
    // the notifier in signalWatch_ watches it.
    LogRun(LogOptions options, int signalFd) : options_(std::move(options)), signalFd_(signalFd) {}

    // 0 to go on in the event loop; otherwise the exit status.
    int start();
    int status() const { return status_; }
    // Ended already, before the event loop ran (a start command not written).
    bool finished() const { return finished_; }

private:
    void onRead(TimedRead read);
    void showProgress();
    void finish(int status, const std::string& why);
    std::string summary() const;

    OpenResult openDevice(const std::filesystem::path& device);
    LineSettings lineSettings() const {
        return LineSettings{options_.baud, 'N', 8, LineSettings::StopBits::One};
    }

    LogOptions options_;
    int signalFd_;
    // The ports are declared before source_, which refers to one of them. Members go in reverse
    // order, so the source is destroyed while its port still exists.
    std::unique_ptr<SerialPort> devicePort_;
    SerialPort numberedPort_;
    // Points at the numbered port until openDevice() turns it to devicePort_. The other methods go
    // through this pointer and need not know which one is in use.
    SerialPort* port_ = &numberedPort_;
    std::unique_ptr<PortReadSource> source_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<MqttPublisher> publisher_;
    std::unique_ptr<QSocketNotifier> signalWatch_;
    QTimer mqttTimer_;
    QTimer progressTimer_;
    QTimer endTimer_;
    bool progress_ = false;
    std::uint64_t framesAtLastProgress_ = 0;
    SteadyClock::time_point lastProgress_{};
    // Set once by finish(). It makes later endings harmless and tells main() not to enter the
    // event loop.
    bool finished_ = false;
    int status_ = 0;
    std::string endReason_;
};

// The port opens devices by number only: a device named by its path is
// reached through a ports folder of its own, whose one entry goes as soon
// as the device is open.
OpenResult LogRun::openDevice(const std::filesystem::path& device) {
    std::error_code error;
    // The directory for temporary files follows the environment, such as TMPDIR. The string must
    // be writable because mkdtemp puts the final name into it.
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "compass-log-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {PortFailure::Other, {}};
    }
    const std::filesystem::path folder = pattern;
    // A link stores its target as text, and a relative one would be resolved from the link's own
    // folder, hence absolute().
    std::filesystem::create_symlink(std::filesystem::absolute(device, error), folder / "com1",
                                    error);
    // The new port looks only into the private folder, where the single link com1 makes the device
    // port number 1.
    devicePort_ = std::make_unique<SerialPort>(PortResolver(folder, folder / "no-devices"));
    port_ = devicePort_.get();
    port_->setSettings(lineSettings());
    // If the link could not be made, the port is not tried at all and the failure is reported as
    // Other, which portProblem() turns into "cannot open" and the path.
    const OpenResult result = error ? OpenResult{PortFailure::Other, {}} : port_->open(1);
    std::filesystem::remove_all(folder, error);
    return result;
}

// Sets up in a fixed order: broker settings, port, files, publisher, signal watch, reading,
// commands, timers. Each step relies on the ones before it; the handlers that call finish(), for
// example, are installed only after the recorder it uses is there. A nonzero result means the run
// was refused and the loop must not start.
int LogRun::start() {
    const std::string lineText = formatLineSettings(lineSettings());

    // The broker's settings first: a mistake in them is a usage error.
    MqttSettings mqtt;
    if (!options_.mqttUrl.empty()) {
        const int defaultPort = options_.mqttCaFile.empty() ? 1883 : 8883;
        auto broker = parseMqttUrl(options_.mqttUrl, defaultPort);
        if (auto* problem = std::get_if<std::string>(&broker)) {
            note("--mqtt: " + *problem);
            // A mistake on the command line gives 2, while set-up that fails on the system gives
            // 1, so a script can tell them apart.
            return 2;
        }
        mqtt.broker = std::get<MqttBroker>(broker);
        mqtt.topic = options_.topic.empty()
                         ? defaultTopic(QSysInfo::machineHostName().toStdString(), options_)
                         : options_.topic;
        mqtt.qos = options_.qos;
        mqtt.user = options_.mqttUser;
        // Read only together with a user name, since MQTT 3.1.1 has no password without one. With
        // no user the variable is ignored.
        if (const char* password = std::getenv("COMPASS_MQTT_PASSWORD");
            password != nullptr && !mqtt.user.empty()) {
            mqtt.password = password;
        }
        mqtt.caFile = options_.mqttCaFile;
    }

    // Reaches the numbered port only. openDevice() makes a port of its own and gives it the same
    // settings.
    port_->setSettings(lineSettings());
    const OpenResult opened =
        options_.device.empty() ? port_->open(options_.port) : openDevice(options_.device);
    if (!opened.ok()) {
        note(portProblem(opened, *port_, options_));
        return 1;
    }
    // Fixed once the port is open; the raw header's start time and the recorder's elapsed time
    // both come from this value.
    const ArrivalClock clock = ArrivalClock::now();

    auto rows = OutputStream::standardOutput();
    if (!options_.output.empty()) {
        auto created = OutputStream::create(options_.output);
        if (auto* problem = std::get_if<std::string>(&created)) {
            note(*problem);
            return 1;
        }
        // Replaces the standard output stream before the recorder is built, because the recorder
        // takes the stream over and rows is not used after that.
        rows = std::move(std::get<OutputStream>(created));
    }
    const RowLayout layout{options_.protocol, options_.errorRows};
    recorder_ = std::make_unique<Recorder>(layout, options_.format, std::move(rows), clock);
    if (!options_.raw.empty()) {
        auto created = OutputStream::create(options_.raw);
        if (auto* problem = std::get_if<std::string>(&created)) {
            note(*problem);
            return 1;
        }
        RawWriter raw(std::move(std::get<OutputStream>(created)));
        // openDevice() of the port gives the path behind a number, so the header names a real
        // device even when the user gave only the number.
        const std::string device =
            options_.device.empty() ? port_->openDevice().string() : options_.device;
        // The header has to be in the file before keepRaw() hands the writer on, since the
        // recorder adds the reads after it.
        if (!raw.writeHeader({{"protocol", std::string(options_.protocol->name)},
                              {"line", lineText},
                              {"port", options_.lineName()},
                              {"device", device},
                              {"started", isoTime(clock.at(clock.start()))},
                              {"recorder", std::string("compass-log ") + kLoggerVersion}})) {
            note(raw.error());
            return 1;
        }
        recorder_->keepRaw(std::move(raw));
    }
    if (options_.frames) {
        recorder_->stopAfter(*options_.frames);
    }
    if (!recorder_->begin()) {
        note(recorder_->failure());
        return 1;
    }

    if (!options_.mqttUrl.empty()) {
        publisher_ = std::make_unique<MqttPublisher>(
            mqtt, [](const std::string& text) { note("MQTT: " + text); }, options_.mqttQueue);
        if (const auto problem = publisher_->check()) {
            note("--mqtt-tls: " + *problem);
            return 1;
        }
        // The lambda uses publisher_ through this, so the publisher has to stay in place for as
        // long as the recorder takes reads.
        recorder_->publishTo([this](const std::string& json) { publisher_->publish(json); });
        QObject::connect(&mqttTimer_, &QTimer::timeout,
                         [this] { publisher_->service(SteadyClock::now()); });
        mqttTimer_.start(50);
        // One call at once, so the connection does not wait for the first tick of the 50 ms timer.
        publisher_->service(SteadyClock::now());
    }

    port_->setLostHandler(
        [this] { finish(1, "the port went away (the adapter was pulled out?)"); });
    signalWatch_ = std::make_unique<QSocketNotifier>(signalFd_, QSocketNotifier::Read);
    // A signal that came during set-up is not lost: it stays pending in the descriptor and ends
    // the run once the loop watches it.
    QObject::connect(signalWatch_.get(), &QSocketNotifier::activated, [this] {
        signalfd_siginfo info{};
        // The record has to be read even though the run ends anyway, because the descriptor stays
        // readable, and the notifier would fire again, until the signal is taken from it.
        [[maybe_unused]] const ssize_t got = ::read(signalFd_, &info, sizeof info);
        finish(0, std::string("ended by ") + (info.ssi_signo == SIGINT    ? "SIGINT"
                                              : info.ssi_signo == SIGTERM ? "SIGTERM"
                                                                          : "SIGHUP"));
    });

    source_ = std::make_unique<PortReadSource>(*port_);
    // The source is running before the first command is written, so an answer that comes quickly
    // is not missed.
    source_->start([this](TimedRead read) { onRead(std::move(read)); });

    // Each command in one write, as the consoles send them.
    for (const ByteBuffer& command : startCommands(options_)) {
        if (!port_->write(command)) {
            finish(1, "cannot write the start commands to the port");
            // Returns 0 although the run is over: finish() has stored the status, and main() finds
            // it through finished().
            return 0;
        }
    }

    if (options_.seconds) {
        endTimer_.setSingleShot(true);
        // A coarse timer, Qt's default, may drift by up to five percent of the interval, too much
        // for a recording of a given length.
        endTimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&endTimer_, &QTimer::timeout, [this] { finish(0, "time is up"); });
        endTimer_.start(
            std::chrono::milliseconds(static_cast<long long>(*options_.seconds * 1000)));
    }
    // Progress is shown only where it cannot mix with rows: stderr is a terminal, and the rows go
    // to a file or a pipe.
    progress_ =
        ::isatty(STDERR_FILENO) == 1 && (!options_.output.empty() || ::isatty(STDOUT_FILENO) != 1);
    if (progress_) {
        lastProgress_ = SteadyClock::now();
        QObject::connect(&progressTimer_, &QTimer::timeout, [this] { showProgress(); });
        progressTimer_.start(1000);
    }
    return 0;
}

void LogRun::onRead(TimedRead read) {
    // Reads handed on after the end are dropped, as the recorder's files may already be closed.
    if (finished_) {
        return;
    }
    if (!recorder_->take(read)) {
        finish(1, recorder_->failure());
        return;
    }
    // Asked after each read, and only accepted frames count. With a limit of 100, rejected reads
    // in between make the run longer but not the count.
    if (recorder_->limitReached()) {
        finish(0, std::to_string(*options_.frames) + " frames recorded");
    }
}

void LogRun::showProgress() {
    const auto now = SteadyClock::now();
    const LogCounts& counts = recorder_->counts();
    const double seconds = std::chrono::duration<double>(now - lastProgress_).count();
    // Divides by the time really passed, not by the nominal second: 30 frames in 1.5 s give 20.
    // The test avoids a division by zero when two calls fall on the same clock value.
    const double rate =
        seconds > 0 ? static_cast<double>(counts.accepted - framesAtLastProgress_) / seconds : 0.0;
    framesAtLastProgress_ = counts.accepted;
    lastProgress_ = now;
    std::string line(1, '\r');
    line += progressLine(counts, now - recorder_->started(), rate);
    if (publisher_) {
        line += "  MQTT " + std::to_string(publisher_->queue().published()) + " published, " +
                std::to_string(publisher_->queue().held()) + " waiting";
    }
    // Together with the carriage return at the front this rewrites the same terminal line and
    // wipes what a longer text left behind.
    line += "\x1b[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

std::string LogRun::summary() const {
    const LogCounts& c = recorder_->counts();
    const double seconds =
        std::chrono::duration<double>(SteadyClock::now() - recorder_->started()).count();
    // The rejected total is the sum of the two kinds in the brackets: 3 of wrong length and 2 with
    // a bad checksum read "5 reads rejected".
    std::string text = std::to_string(c.accepted) + " frames accepted, " +
                       std::to_string(c.wrongLength + c.badChecksum) + " reads rejected (" +
                       std::to_string(c.wrongLength) + " wrong length, " +
                       std::to_string(c.badChecksum) + " bad checksum), " + std::to_string(c.rows) +
                       " rows written in " + std::to_string(static_cast<long long>(seconds)) + " s";
    if (publisher_) {
        text += "; MQTT: " + std::to_string(publisher_->queue().published()) + " published, " +
                std::to_string(publisher_->queue().dropped()) + " dropped";
    }
    return text;
}

void LogRun::finish(int status, const std::string& why) {
    if (finished_) {
        // Several endings can come close together, such as a signal while the time runs out. The
        // first gives the reason and the status; the rest return here.
        return;
    }
    finished_ = true;
    status_ = status;
    // Input stops before the files are closed, so no read can reach the recorder after end(). The
    // lost handler is taken off before the port is closed on purpose, which must not count as a
    // loss.
    source_->stop();
    port_->setLostHandler({});
    port_->close();
    mqttTimer_.stop();
    progressTimer_.stop();
    endTimer_.stop();
    // Clears the progress line so that the closing messages start on an empty one.
    if (progress_) {
        std::fputs("\r\x1b[K", stderr);
    }
    if (publisher_) {
        // What waits for the broker gets a little while to go out.
        publisher_->finish(SteadyClock::now() + 3s);
    }
    // end() is called whatever the status, because it closes the files. Its failure turns a good 0
    // into 1 and leaves an earlier failure as it was.
    if (!recorder_->end() && status_ == 0) {
        status_ = 1;
    }
    note(why);
    // When a write failure ended the run, why already holds this text, and it is not printed a
    // second time.
    if (!recorder_->failure().empty() && recorder_->failure() != why) {
        note(recorder_->failure());
    }
    note(summary());
    // The summary is printed before this because exit() makes exec() return, after which main()
    // leaves with the same status.
    QCoreApplication::exit(status_);
}

// The signals that end a run arrive through a descriptor the event loop
// watches, so the run ends from the loop with its files whole.
int endSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // The signals must be blocked for signalfd to receive them; otherwise their default action
    // would end the process at once. The mask is inherited by threads started later.
    if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
        return -1;
    }
    // A closed reader of the rows shows as a failed write, not a killed program.
    std::signal(SIGPIPE, SIG_IGN);
    // Nonblocking, so a read with no signal pending cannot hang the event loop, and close-on-exec,
    // so no program started from here inherits it. A failure gives -1, like the one above.
    return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

} // namespace

int main(int argc, char** argv) {
    // Before Qt starts any thread, so that every thread blocks them.
    const int signalFd = endSignals();
    // Declared before run, so the application exists before the timers are made and outlives them.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("compass-log");
    QCoreApplication::setApplicationVersion(kLoggerVersion);

    auto parsed = parseLogOptions(app.arguments().mid(1));
    // Parsing can end the program by itself. Text with status 0 was asked for and goes to standard
    // output; anything else is an error and goes to stderr.
    if (const auto* end = std::get_if<CommandLineEnd>(&parsed)) {
        std::fputs(end->text.c_str(), end->status == 0 ? stdout : stderr);
        return end->status;
    }
    // Tested only after parsing, so that a command line that ends the program there gets its
    // answer even when the signals cannot be caught.
    if (signalFd < 0) {
        note("cannot catch SIGINT and SIGTERM");
        return 1;
    }
    LogRun run(std::get<LogOptions>(std::move(parsed)), signalFd);
    // Returns before the loop when set-up was refused; start() has then printed the reason
    // already.
    if (const int status = run.start(); status != 0) {
        return status;
    }
    if (run.finished()) {
        // QCoreApplication::exit() does nothing before the loop runs.
        return run.status();
    }
    // Blocks until finish() calls QCoreApplication::exit(), and returns the status given there.
    const int status = QCoreApplication::exec();
    return status;
}
