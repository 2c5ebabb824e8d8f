// compass-log: records a compass module's frames without a window.
#include "log_run.h"
#include "logger/exit_status.h"
#include "logger/log_options.h"
#include "platform/end_signals.h"
#include "platform/failed_writes.h"
#include "platform/standard_streams.h"

#include <QCoreApplication>
#include <variant>

int main(int argc, char** argv) {
    using namespace compass::logger;
    // Before anything is opened: the port must not become standard error.
    const compass::FilledStreams streams = compass::openClosedStandardStreams();
    // Caught from the start, so that a signal in the start-up waits for the
    // loop and the run ends from it with its files whole.
    const compass::EndSignals endSignals(compass::EndSignals::Afterwards::KeepCatching);
    // A closed reader of the rows, or a file size limit, shows as a failed
    // write, not a killed program.
    compass::platform::letFailedWritesReturn();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("compass-log");
    QCoreApplication::setApplicationVersion(kLoggerVersion);

    auto parsed = parseLogOptions(app.arguments().mid(1));
    if (const auto* end = std::get_if<CommandLineEnd>(&parsed)) {
        compass::writeText(end->status == 0 ? compass::StandardStream::Output
                                            : compass::StandardStream::Error,
                           end->text);
        return end->status;
    }
    if (!endSignals.watching()) {
        compass::writeText(compass::StandardStream::Error,
                           "compass-log: cannot catch SIGINT and SIGTERM\n");
        return kSetUpFailed;
    }
    LogOptions options = std::get<LogOptions>(std::move(parsed));
    // Rows written to the /dev/null put in its place would be a run that
    // recorded nothing, told as a success.
    if (streams.filled[1] && options.output.empty()) {
        compass::writeText(compass::StandardStream::Error,
                           "compass-log: standard output is closed: give -o FILE\n");
        return kSetUpFailed;
    }
    LogRun run(std::move(options), endSignals);
    if (const int status = run.start(); status != 0) {
        return status;
    }
    if (run.finished()) {
        // QCoreApplication::exit() does nothing before the loop runs.
        return run.status();
    }
    return QCoreApplication::exec();
}
