/*
 * Runs one recording of the logger: opens the serial line, finds its rate if asked, writes the
 * rows and the raw file, feeds a broker and ends with a report and an exit status. start() does
 * the set-up in order, and the port's handlers, the timers and the socket notifiers then drive the
 * rest from the event loop. A read goes through onRead() to the recorder, which hands accepted
 * frames on to the publisher. Before the recorder exists a run ends through endBeforeRecording(),
 * afterwards through finish(). Both set finished_, which the callbacks test so that an ended run
 * is not ended twice.
 */
#include "log_run.h"

#include "console_core/health_strip.h"
#include "link/port_panel.h"
#include "logger/exit_status.h"
#include "logger/run_report.h"
#include "platform/file.h"
#include "platform/standard_streams.h"
#include "platform/utf8_path.h"
#include "protocol25/command_frames.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace compass::logger {

namespace {

using namespace std::chrono_literals;

// Shared by portProblem() and tryReopen(), so that a search and a reconnection report it in the
// same words.
constexpr const char* kAnotherDevice = "another device took the port's name: not opened";

// Goes to standard error, because standard output may be carrying the rows.
void note(const std::string& text) {
    writeText(StandardStream::Error, "compass-log: " + text + "\n");
}

// Reads both clocks anew, so a message shows the wall clock as it is set now, while the rows keep
// the pair taken at the start of the recording.
std::string wallTimeNow() {
    return isoTime(ArrivalClock::now().at(LineClock::now()));
}

// The cast cuts off the fraction: 59.9 s is told as "59 s".
std::string wholeSeconds(LineClock::duration span) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(span).count()) + " s";
}

// What the line is called in the messages: the port and its device, or the path.
std::string lineDescription(const SerialPort& port, const LogOptions& options) {
    if (!options.device.empty()) {
        return options.device;
    }
    const std::string device = port.deviceName(options.port);
    // Without a device name the text gives the places a numbered port is looked for: port 3 ends
    // in "/com3, /dev)".
    return "port " + std::to_string(options.port) +
           (device.empty() ? " (" + platform::utf8Of(PortResolver::defaultPortsFolder()) + "/com" +
                                 std::to_string(options.port) + ", /dev)"
                           : " (" + device + ")");
}

// Why the port did not open, in the consoles' words and ours.
std::string portProblem(const OpenResult& result, const SerialPort& port,
                        const LogOptions& options) {
    const std::string line = lineDescription(port, options);
    switch (result.failure) {
    case PortFailure::NotFound:
        return std::string(port_texts::kNotFound) + ": no such port: " + line;
    case PortFailure::InUse:
        return std::string(port_texts::kInUse) + ": " + line + " is in use by another program";
    case PortFailure::AccessDenied:
        // The group comes from the refused open. When it is empty the advice keeps its form with
        // the placeholder GROUP in the command.
        return std::string(port_texts::kAccessDenied) + ": no access to " + line +
               "; join the group " +
               (result.deviceGroup.empty() ? "of the device" : result.deviceGroup) +
               " (usermod -aG " + (result.deviceGroup.empty() ? "GROUP" : result.deviceGroup) +
               " $USER) and log in again";
    case PortFailure::AnotherDevice:
        return kAnotherDevice;
    case PortFailure::None:
    case PortFailure::Other:
        break;
    }
    return "cannot open " + line;
}

// The commands asked for at start, in the order they go out.
std::vector<ByteBuffer> startCommands(const LogOptions& options) {
    // The rate goes first and the output mode after it; the frames below keep this order.
    std::vector<CommandCode> codes;
    if (options.rate) {
        // Counts on from Rate1, so the rate codes must be consecutive in CommandCode and the rate
        // must start at 1: rate 1 gives Rate1 itself, rate 3 the code two further on.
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

// Lets a set-up step report and return in one statement. Throughout the set-up a value means "stop
// with this status" and an empty optional means "go on".
std::optional<int> refuse(const std::string& why, int status) {
    note(why);
    return status;
}

} // namespace

// A status other than 0 means that the set-up failed and nothing is left to wait for. With 0 the
// outcome is in finished_ and status_, since finish() may already have run.
int LogRun::start() {
    // The broker's settings first: a mistake in them is a usage error.
    MqttSettings mqtt;
    if (const auto failed = brokerSettings(mqtt)) {
        return *failed;
    }
    // A CA file that cannot work is refused before any file is made.
    if (const auto failed = makePublisher(mqtt)) {
        return *failed;
    }
    if (const auto failed = openLine()) {
        return *failed;
    }
    // The search needs the event loop, so no output file is made yet: searchEnded() calls
    // startRecording() once a rate is found.
    if (options_.baudAuto) {
        startSearch();
        return 0;
    }
    return startRecording();
}

int LogRun::startRecording() {
    // One pair of clock readings serves the raw file's header, the rows and the elapsed time, so
    // they all count from the same moment.
    const ArrivalClock clock = ArrivalClock::now();
    if (const auto failed = openFiles(clock)) {
        return *failed;
    }
    // The order matters from here on: the broker is hooked into the recorder that openFiles()
    // made, and reading begins before the commands go out, so that what the module sends in answer
    // is recorded.
    startBroker();
    // Replaces the search's notifier, if there was one: from now on a signal must close the files
    // and report, which finish() does.
    signalWatch_ = std::make_unique<EndSignalNotifier>(
        endSignals_, [this](int signal) { finish(kRecorded, "ended by " + signalName(signal)); });
    startReading();
    // finish() has already run with the failure's status. Returning that status here would make
    // searchEnded() end the run a second time.
    if (!sendStartCommands()) {
        return 0;
    }
    startTimers();
    return 0;
}

std::optional<int> LogRun::brokerSettings(MqttSettings& mqtt) const {
    if (options_.mqttUrl.empty()) {
        return std::nullopt;
    }
    const int defaultPort = options_.mqttCaFile.empty() ? 1883 : 8883;
    auto broker = parseMqttUrl(options_.mqttUrl, defaultPort);
    if (auto* problem = std::get_if<std::string>(&broker)) {
        return refuse("--mqtt: " + *problem + "; see compass-log --help", kUsageError);
    }
    mqtt.broker = std::get<MqttBroker>(broker);
    mqtt.topic = options_.topic.empty()
                     ? defaultTopic(QSysInfo::machineHostName().toStdString(), options_)
                     : options_.topic;
    mqtt.qos = options_.qos;
    mqtt.user = options_.mqttUser;
    // A password without a user is left out, as MqttSettings demands. A variable that is set but
    // empty still counts as a password, an empty one.
    if (const char* password = std::getenv("COMPASS_MQTT_PASSWORD");
        password != nullptr && !mqtt.user.empty()) {
        mqtt.password = password;
    }
    mqtt.caFile = options_.mqttCaFile;
    mqtt.keepAliveSeconds = options_.mqttKeepAlive;
    mqtt.queueMessages = options_.mqttQueue;
    // Megabytes to bytes: 16 becomes 16777216.
    mqtt.queueBytes = options_.mqttQueueMegabytes << 20;
    return std::nullopt;
}

std::optional<int> LogRun::openLine() {
    // The port's one open is the look: a second one would reset some boards.
    const OpenResult opened = openPort();
    if (opened.ok()) {
        return std::nullopt;
    }
    // A path can name something that is no serial line at all, which is told before the port's
    // general reasons. A numbered port goes straight to those.
    if (!options_.device.empty()) {
        if (const auto what = notASerialPort(platform::pathFromUtf8(options_.device), opened)) {
            return refuse(options_.device + ": not a serial port: " + *what, kSetUpFailed);
        }
    }
    return refuse(portProblem(opened, *port_, options_), kSetUpFailed);
}

// Nothing is sent meanwhile: a module takes commands at its own rate only.
void LogRun::startSearch() {
    // finish() would need the recorder, which does not exist during the search, so a signal takes
    // the other way out.
    signalWatch_ = std::make_unique<EndSignalNotifier>(endSignals_, [this](int signal) {
        endBeforeRecording(kSetUpFailed,
                           "ended by " + signalName(signal) + " while looking for the rate");
    });
    // Reads alone cannot move the search on when the line is silent; the tick lets it give up on a
    // rate by time.
    QObject::connect(&searchTimer_, &QTimer::timeout, [this] {
        if (const auto step = search_.tick(LineClock::now())) {
            follow(*step);
        }
    });
    searchTimer_.start(50);
    follow(search_.start(options_.baud, LineClock::now()));
}

// Both the tick and a read lead here. A Listen step opens the port again at the next rate; any
// other kind ends the search.
void LogRun::follow(const BaudStep& step) {
    if (step.kind != BaudStep::Kind::Listen) {
        // Not from within the port's read handler, which the recording replaces.
        QTimer::singleShot(0, [this, step] { searchEnded(step); });
        return;
    }
    // The old source and the lost handler go before the port is closed, and new ones are set after
    // the reopening, so that the change of rate is not taken for a lost adapter.
    source_.reset();
    port_->setLostHandler({});
    port_->close();
    // Must be stored before the reopening, which asks lineSettings() again. The rate also stays in
    // the options for the recording.
    options_.baud = step.baud;
    // The device the search began on, and no other that took its name meanwhile.
    const OpenResult opened = reopenPort();
    if (!opened.ok()) {
        endBeforeRecording(kSetUpFailed, portProblem(opened, *port_, options_));
        return;
    }
    port_->setLostHandler([this] {
        endBeforeRecording(kSetUpFailed, "the port went away (the adapter was pulled out?)");
    });
    source_ = std::make_unique<PortReadSource>(*port_);
    source_->start([this](LineRead read) { onSearchRead(read); });
}

// Judges a read by the protocol's frame check, as the recording does, but keeps nothing: what
// arrives during the search reaches no file.
void LogRun::onSearchRead(const LineRead& read) {
    const CheckedRead verdict = acceptRead(*options_.protocol, read.bytes);
    if (const auto step = search_.heard(baudVerdict(verdict), read.lastArrival)) {
        follow(*step);
    }
}

void LogRun::searchEnded(const BaudStep& step) {
    // This call was queued by follow(), so a signal or a lost port may have ended the run in
    // between.
    if (finished_) {
        return;
    }
    searchTimer_.stop();
    source_->stop();
    port_->setLostHandler({});
    // Two different troubles: no read at all points to the module or its wiring, while reads
    // without enough plausible frames in a row mean that no rate matched.
    if (step.kind == BaudStep::Kind::NotFound) {
        options_.baud = step.baud;
        endBeforeRecording(kSetUpFailed,
                           search_.readsHeard() == 0
                               ? "no read came from the line at any rate: check that the module "
                                 "is on, connected to this port and sending (one in single "
                                 "output sends nothing: give its rate with --baud, and "
                                 "--continuous)"
                               : std::string(health_text::kBaudNotFound) + " (no rate gave " +
                                     std::to_string(BaudSearch::kFramesInARow) +
                                     " plausible frames in a row)");
        return;
    }
    // The port stays open at the rate found; said in the strip's words.
    std::string found(health_text::kFoundBefore);
    found += std::to_string(step.baud);
    found += health_text::kFoundMiddle;
    found += std::to_string(search_.framesInARow());
    found += health_text::kFoundAfter;
    note(found + " (--baud auto)");
    // A failure within it that finish() did not end ends here.
    if (const int status = startRecording(); status != 0) {
        status_ = status;
        finished_ = true;
        QCoreApplication::exit(status);
    }
}

// The counterpart of finish() for the time before a recorder exists: there are no files to close,
// no messages to drain and no summary, and the status is passed on as given.
void LogRun::endBeforeRecording(int status, const std::string& why) {
    if (finished_) {
        return;
    }
    finished_ = true;
    status_ = status;
    searchTimer_.stop();
    search_.stop();
    // There is no source when a reopening failed, because follow() had already let it go.
    if (source_) {
        source_->stop();
    }
    port_->setLostHandler({});
    port_->close();
    note(why);
    QCoreApplication::exit(status);
}

OpenResult LogRun::openPort() {
    port_->setSettings(lineSettings());
    const OpenResult result = options_.device.empty()
                                  ? port_->open(options_.port)
                                  : port_->openPath(platform::pathFromUtf8(options_.device));
    if (result.ok()) {
        // The identity every later reopening is compared with. It is set here alone, so a device
        // that comes back cannot replace it.
        kept_ = port_->openedDevice();
        noteDevice();
    }
    return result;
}

// Only the device of the first open, through the same entry or path.
OpenResult LogRun::reopenPort() {
    // Without an identity from the first open there is nothing to compare a device with, so the
    // port is reported as not found rather than opened unchecked.
    if (!kept_) {
        return {PortFailure::NotFound, {}};
    }
    port_->setSettings(lineSettings());
    const OpenResult result =
        options_.device.empty()
            ? port_->reopen(options_.port, *kept_)
            : port_->reopenPath(platform::pathFromUtf8(options_.device), *kept_);
    if (result.ok()) {
        noteDevice();
    }
    return result;
}

// Collects the devices for the summary, each text once and in the order first seen. An adapter
// that comes back under another device name adds a second entry; under the same name it adds none.
void LogRun::noteDevice() {
    const auto device = port_->openedDevice();
    std::string text = platform::utf8Of(port_->openDevice());
    if (device) {
        text += " (" + describeDevice(*device) + ")";
    }
    if (std::find(devicesRead_.begin(), devicesRead_.end(), text) == devicesRead_.end()) {
        devicesRead_.push_back(std::move(text));
    }
}

// Makes the rows first and the raw file second, so a failure over the raw file has to take back a
// rows file this run left unused. On success both move into the recorder, which closes them.
std::optional<int> LogRun::openFiles(const ArrivalClock& clock) {
    const RowLayout layout{options_.protocol, options_.errorRows};
    auto rows = OutputStream::standardOutput();
    if (!options_.output.empty()) {
        // A run that recorded nothing left its header alone: the same columns
        // are written on, as an empty file would be.
        auto created = OutputStream::create(platform::pathFromUtf8(options_.output),
                                            options_.format == RowFormat::Csv ? csvHeader(layout)
                                                                              : std::string());
        if (auto* problem = std::get_if<std::string>(&created)) {
            return refuse(*problem, kSetUpFailed);
        }
        rows = std::move(std::get<OutputStream>(created));
    }
    std::optional<RawWriter> raw;
    if (!options_.raw.empty()) {
        auto created = OutputStream::create(platform::pathFromUtf8(options_.raw));
        if (auto* problem = std::get_if<std::string>(&created)) {
            rows.discardIfUnused();
            return refuse(*problem, kSetUpFailed);
        }
        auto& stream = std::get<OutputStream>(created);
        // By the file itself: two names, a link of a folder or "..", reach one file.
        if (stream.identity() && stream.identity() == rows.identity()) {
            rows.discardIfUnused();
            stream.discardIfUnused();
            return refuse("--raw and the rows (" + rows.name() +
                              ") are the same file; see "
                              "compass-log --help",
                          kUsageError);
        }
        raw.emplace(std::move(stream));
        const std::string device =
            options_.device.empty() ? platform::utf8Of(port_->openDevice()) : options_.device;
        // The only device a run reads from: --reconnect opens no other.
        const std::string identity = kept_ ? describeDevice(*kept_) : std::string("unknown");
        // Written after any search, so the line settings are those of the rate found. The start
        // time is the clock's own starting point, from which the rows are timed too.
        if (!raw->writeHeader({{"protocol", std::string(options_.protocol->name)},
                               {"line", formatLineSettings(lineSettings())},
                               {"port", options_.lineName()},
                               {"device", device},
                               {"device-id", identity},
                               {"started", isoTime(clock.at(clock.start()))},
                               {"recorder", std::string("compass-log ") + kLoggerVersion}})) {
            rows.discardIfUnused();
            return refuse(raw->error(), kSetUpFailed);
        }
    }
    recorder_ = std::make_unique<Recorder>(layout, options_.format, std::move(rows), clock);
    if (raw) {
        recorder_->keepRaw(std::move(*raw));
    }
    if (options_.frames) {
        recorder_->stopAfter(*options_.frames);
    }
    // The address filters only when it was given on the command line; otherwise frames of any
    // address pass, although options_.address still holds the one the commands use.
    recorder_->filter({options_.keepImplausible,
                       options_.addressGiven ? std::optional(options_.address) : std::nullopt});
    if (!recorder_->begin()) {
        recorder_->discardUnused();
        return refuse(recorder_->failure(), kSetUpFailed);
    }
    return std::nullopt;
}

// Builds the publisher and checks its settings; the network work begins with the first service()
// call in startBroker().
std::optional<int> LogRun::makePublisher(const MqttSettings& mqtt) {
    if (options_.mqttUrl.empty()) {
        return std::nullopt;
    }
    publisher_ = std::make_unique<MqttPublisher>(
        mqtt, [](const std::string& text) { note("MQTT: " + text); });
    if (const auto problem = publisher_->check()) {
        return refuse("--mqtt-tls: " + *problem, kSetUpFailed);
    }
    return std::nullopt;
}

void LogRun::startBroker() {
    if (!publisher_) {
        return;
    }
    // A message just handed over may leave bytes to write, so the notifiers are looked at right
    // away and not at the next tick.
    recorder_->publishTo([this](const std::string& json) {
        publisher_->publish(json);
        watchBrokerSocket();
    });
    QObject::connect(&mqttTimer_, &QTimer::timeout, [this] { serviceBroker(); });
    // The timer is needed besides the socket notifiers: while there is no connection there is no
    // socket to wake the run, and the publisher's retries depend on being called.
    mqttTimer_.start(50);
    serviceBroker();
}

// Serves the start and each return of the port, since onPortLost() stops the source and takes the
// lost handler off.
void LogRun::startReading() {
    port_->setLostHandler([this] { onPortLost(); });
    source_ = std::make_unique<PortReadSource>(*port_);
    source_->start([this](LineRead read) { onRead(std::move(read)); });
}

// Each command in one write, as the consoles send them.
bool LogRun::sendStartCommands() {
    // Runs again after a reconnection, so the rate and output mode asked for are sent anew. False
    // means that finish() has already ended the run.
    for (const ByteBuffer& command : startCommands(options_)) {
        if (!port_->write(command)) {
            finish(kSetUpFailed, "cannot write the start commands to the port");
            return false;
        }
    }
    return true;
}

void LogRun::startTimers() {
    if (options_.seconds) {
        // The time counts from the recording's start, not from the first read, and goes on while
        // the port is away.
        deadline_.emplace(recorder_->started(), *options_.seconds);
        endTimer_.setSingleShot(true);
        // Qt's default coarse timer may be off by 5 percent, which is three minutes on a wait of
        // an hour.
        endTimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&endTimer_, &QTimer::timeout, [this] { waitForTheEnd(); });
        waitForTheEnd();
    }
    QObject::connect(&reopenTimer_, &QTimer::timeout, [this] { tryReopen(); });
    // The progress line needs a terminal on standard error, and must not share it with the rows:
    // it is shown when they go to a file or a pipe, and left out when they appear on a terminal.
    progress_ = isTerminal(StandardStream::Error) &&
                (!options_.output.empty() || !isTerminal(StandardStream::Output));
    if (progress_) {
        lastProgress_ = LineClock::now();
        QObject::connect(&progressTimer_, &QTimer::timeout, [this] { showProgress(); });
        progressTimer_.start(1000);
    }
}

// Long runs reach their end in steps that a timer takes.
void LogRun::waitForTheEnd() {
    // A run of 90 minutes waits 60, looks again, waits the remaining 30 and is then due. A timer
    // that fires a little early just leads to one more short wait.
    const auto now = LineClock::now();
    if (deadline_->due(now)) {
        finish(kRecorded, "time is up");
        return;
    }
    endTimer_.start(deadline_->nextWait(now));
}

void LogRun::onRead(LineRead read) {
    if (finished_) {
        return;
    }
    // A write failure is looked at before the frame limit, so a run whose file failed does not end
    // as a complete one.
    if (!recorder_->take(read)) {
        finish(kSetUpFailed, recorder_->failure());
        return;
    }
    if (recorder_->limitReached()) {
        // options_.frames surely has a value here: the limit can be reached only after openFiles()
        // passed it to stopAfter().
        finish(kRecorded, std::to_string(*options_.frames) + " frames recorded");
    }
}

// With --reconnect the files, the broker and the end timer carry on during the gap, and the port
// alone is closed and tried again each second. Without it the run ends here.
void LogRun::onPortLost() {
    if (!options_.reconnect) {
        finish(kSetUpFailed, "the port went away (the adapter was pulled out?)");
        return;
    }
    source_->stop();
    port_->setLostHandler({});
    port_->close();
    inGap_ = true;
    anotherDeviceTold_ = false;
    ++gaps_;
    gapStarted_ = LineClock::now();
    note(wallTimeNow() + " the port went away; waiting for " + lineDescription(*port_, options_) +
         " to come back (--reconnect)");
    reopenTimer_.start(1000);
}

void LogRun::tryReopen() {
    if (finished_) {
        return;
    }
    // An attempt that fails leaves the timer running, so the next one follows in a second.
    // Failures other than a foreign device stay silent, or a long gap would fill the messages.
    const OpenResult result = reopenPort();
    if (result.failure == PortFailure::AnotherDevice && !anotherDeviceTold_) {
        anotherDeviceTold_ = true; // once a gap
        note(wallTimeNow() + " " + kAnotherDevice);
    }
    if (!result.ok()) {
        return;
    }
    reopenTimer_.stop();
    inGap_ = false;
    const auto away = LineClock::now() - gapStarted_;
    // Adds up finished gaps; finish() adds one still open. A gap of 12 s and an open one of 5 s
    // make 17 s.
    gapTime_ += away;
    note(wallTimeNow() + " the port is back after " + wholeSeconds(away));
    startReading();
    // The result needs no look: on a failed write finish() has already run.
    sendStartCommands();
}

// Called by the timer and by both socket notifiers. A fatal answer, such as a refused user, ends
// the whole run, while a broker that is merely down does not.
void LogRun::serviceBroker() {
    if (finished_ || !publisher_) {
        return;
    }
    publisher_->service(MqttPublisher::Clock::now());
    if (const auto& fatal = publisher_->fatal()) {
        finish(kSetUpFailed, "MQTT: " + *fatal);
        return;
    }
    watchBrokerSocket();
}

// The broker's answers are taken as they come, not at the next tick.
void LogRun::watchBrokerSocket() {
    const int socket = publisher_->socket();
    // The system may give a new connection the number of the socket just closed, so the number
    // alone would leave the old notifiers in place; the connection count tells the two apart.
    if (publisher_->connection() != watchedConnection_ ||
        (brokerRead_ ? static_cast<int>(brokerRead_->socket()) : -1) != socket) {
        // Not deleted at once: this may run inside one of their signals.
        for (auto* notifier : {&brokerRead_, &brokerWrite_}) {
            if (*notifier) {
                (*notifier)->setEnabled(false);
                notifier->release()->deleteLater();
            }
        }
        watchedConnection_ = publisher_->connection();
        if (socket >= 0) {
            brokerRead_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
            brokerWrite_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
            QObject::connect(brokerRead_.get(), &QSocketNotifier::activated,
                             [this] { serviceBroker(); });
            QObject::connect(brokerWrite_.get(), &QSocketNotifier::activated,
                             [this] { serviceBroker(); });
        }
    }
    if (brokerWrite_) {
        // A socket is writable nearly all the time, so a write notifier left on with nothing to
        // send would fire without pause and keep the event loop busy.
        brokerWrite_->setEnabled(publisher_->wantsWrite());
    }
}

void LogRun::showProgress() {
    const auto now = LineClock::now();
    const LogCounts& counts = recorder_->counts();
    // Divides by the time really passed, since a tick may come late: 40 new frames in 2 s show as
    // 20 a second.
    const double seconds = std::chrono::duration<double>(now - lastProgress_).count();
    const double rate =
        seconds > 0 ? static_cast<double>(counts.accepted - framesAtLastProgress_) / seconds : 0.0;
    framesAtLastProgress_ = counts.accepted;
    lastProgress_ = now;
    // The carriage return writes over the former line, and the escape sequence at the end clears
    // what a longer one left behind.
    std::string line(1, '\r');
    line += progressLine(counts, now - recorder_->started(), rate);
    if (publisher_) {
        line += "  MQTT " + std::to_string(publisher_->queue().published()) + " published, " +
                std::to_string(publisher_->queue().held()) + " waiting";
    }
    if (inGap_) {
        line += "  waiting for the port";
    }
    line += "\x1b[K";
    writeText(StandardStream::Error, line);
    std::fflush(stderr);
}

// Relies on finish() having settled recordedFor_ and gapTime_ and drained the publisher.
// Implausible frames and those of another address are told apart from the rejected reads: 3 of
// wrong length and 2 bad checksums are 5 rejected, whatever the other two counts say.
std::string LogRun::summary() const {
    const LogCounts& c = recorder_->counts();
    std::string text = std::to_string(c.accepted) + " frames accepted, " +
                       std::to_string(c.wrongLength + c.badChecksum) + " reads rejected (" +
                       std::to_string(c.wrongLength) + " wrong length, " +
                       std::to_string(c.badChecksum) + " bad checksum), " + std::to_string(c.rows) +
                       " rows " +
                       (options_.output.empty() ? "on standard output" : "in " + options_.output) +
                       " in " + wholeSeconds(recordedFor_);
    if (c.implausible > 0) {
        text += "; " + std::to_string(c.implausible) + " implausible frames (" +
                (options_.keepImplausible ? "with rows, --keep-implausible" : "without rows") + ")";
    }
    if (c.otherAddress > 0) {
        text += "; " + std::to_string(c.otherAddress) + " frames of another address than " +
                std::to_string(options_.address) + " (without rows)";
    }
    if (options_.reconnect) {
        text += "; the port was away " + std::to_string(gaps_) + " times (" +
                wholeSeconds(gapTime_) + ")";
        for (const std::string& device : devicesRead_) {
            text += "; read from " + device;
        }
    }
    if (publisher_) {
        text += "; MQTT: " + std::to_string(publisher_->queue().published()) + " published, " +
                std::to_string(publisher_->queue().dropped()) + " dropped, " +
                std::to_string(publisher_->stalls()) + " stalls";
    }
    return text;
}

// Stops the input first, so that the counts stand still, then the timers and notifiers. The
// publisher stays, as finish() still has to drain it.
void LogRun::stopEverything() {
    source_->stop();
    port_->setLostHandler({});
    port_->close();
    for (QTimer* timer : {&mqttTimer_, &progressTimer_, &endTimer_, &reopenTimer_}) {
        timer->stop();
    }
    brokerRead_.reset();
    brokerWrite_.reset();
    // Clears the progress line, so that the closing messages start on an empty one.
    if (progress_) {
        writeText(StandardStream::Error, "\r\x1b[K");
    }
}

void LogRun::finish(int status, const std::string& why) {
    if (finished_) {
        return;
    }
    // Set before anything is stopped, so that a callback arriving during the shutdown returns at
    // once.
    finished_ = true;
    // The recording ends here; the broker's drain below is not part of it.
    recordedFor_ = LineClock::now() - recorder_->started();
    if (inGap_) {
        gapTime_ += LineClock::now() - gapStarted_;
    }
    stopEverything();
    if (publisher_) {
        // What waits for the broker gets a little while to go out.
        publisher_->finish(MqttPublisher::Clock::now() + 3s);
    }
    // Closing can fail even when each write went well. That turns a good end into a failure but
    // leaves an earlier failure's status as it was.
    if (!recorder_->end() && status == kRecorded) {
        status = kSetUpFailed;
    }
    const LogCounts& counts = recorder_->counts();
    // The published count is passed only with a broker, so that a run without one is not judged by
    // it.
    status_ = runStatus(status, counts,
                        publisher_ ? std::optional(publisher_->queue().published()) : std::nullopt);
    note(why);
    // A failed write already gave its reason as `why`; the failure is told separately when it is
    // another one, such as from closing the files.
    if (!recorder_->failure().empty() && recorder_->failure() != why) {
        note(recorder_->failure());
    }
    if (counts.accepted == 0) {
        note(noFrameHint(counts, options_));
    } else if (status_ == kNothingPublished) {
        note("none of the " + std::to_string(counts.accepted) +
             " frames reached the broker (see the MQTT lines above)");
    }
    note(summary());
    // status_ holds the result as well, because exit() has no effect while the event loop is not
    // yet running.
    QCoreApplication::exit(status_);
}

} // namespace compass::logger
