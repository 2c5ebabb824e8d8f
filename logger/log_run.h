#pragma once

#include "console_common/event_loop/end_signal_notifier.h"
#include "link/baud_search.h"
#include "logger/log_options.h"
#include "logger/mqtt_publisher.h"
#include "logger/port_read_source.h"
#include "logger/recorder.h"
#include "logger/run_deadline.h"
#include "platform/end_signals.h"
#include "platform/serial/serial_port.h"

#include <QSocketNotifier>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace compass::logger {

// One run of compass-log, from the open port to the summary, on a
// QCoreApplication's event loop.
class LogRun {
public:
    LogRun(LogOptions options, const EndSignals& endSignals)
        : options_(std::move(options)), endSignals_(endSignals) {}

    // 0 to go on in the event loop; otherwise the exit status.
    int start();
    int status() const { return status_; }
    // Ended already, before the event loop ran (a start command not written).
    bool finished() const { return finished_; }

private:
    // Set-up, in this order; each gives the exit status when it failed.
    std::optional<int> brokerSettings(MqttSettings& settings) const;
    std::optional<int> makePublisher(const MqttSettings& settings);
    std::optional<int> openLine();
    // The rest, once the line's rate is known.
    int startRecording();
    std::optional<int> openFiles(const ArrivalClock& clock);
    void startBroker();
    void startReading();
    bool sendStartCommands();
    void startTimers();

    // --baud auto, before the recording: each rate listened to in turn.
    void startSearch();
    void follow(const BaudStep& step);
    void onSearchRead(const LineRead& read);
    void searchEnded(const BaudStep& step);
    void endBeforeRecording(int status, const std::string& why);

    // The run.
    OpenResult openPort();
    OpenResult reopenPort();
    void noteDevice();
    void waitForTheEnd();
    void onRead(LineRead read);
    void onPortLost();
    void tryReopen();
    void serviceBroker();
    void watchBrokerSocket();
    void showProgress();

    // The end and the report.
    void finish(int status, const std::string& why);
    void stopEverything();
    std::string summary() const;
    LineSettings lineSettings() const {
        return LineSettings{options_.baud, 'N', 8, LineSettings::StopBits::One};
    }

    LogOptions options_;
    const EndSignals& endSignals_;
    SerialPort numberedPort_;
    SerialPort* port_ = &numberedPort_;
    // What the device was at the first open: only it is opened again.
    std::optional<KeptDevice> kept_;
    std::vector<std::string> devicesRead_; // each in words, once
    bool anotherDeviceTold_ = false;
    std::optional<RunDeadline> deadline_;
    std::unique_ptr<PortReadSource> source_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<MqttPublisher> publisher_;
    std::unique_ptr<EndSignalNotifier> signalWatch_;
    BaudSearch search_;
    QTimer searchTimer_;
    std::unique_ptr<QSocketNotifier> brokerRead_;
    std::unique_ptr<QSocketNotifier> brokerWrite_;
    std::uint64_t watchedConnection_ = 0;
    QTimer mqttTimer_;
    QTimer progressTimer_;
    QTimer endTimer_;
    QTimer reopenTimer_;
    bool progress_ = false;
    std::uint64_t framesAtLastProgress_ = 0;
    LineClock::time_point lastProgress_{};
    // The port's absences with --reconnect.
    std::uint64_t gaps_ = 0;
    LineClock::duration gapTime_{};
    LineClock::time_point gapStarted_{};
    bool inGap_ = false;
    LineClock::duration recordedFor_{};
    bool finished_ = false;
    int status_ = 0;
};

} // namespace compass::logger
