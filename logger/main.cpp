// compass-log: records a compass module's frames without a window.
#include "console_common/standard_streams.h"
#include "log_run.h"
#include "logger/exit_status.h"
#include "logger/log_options.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <variant>

namespace {

// The signals that end a run arrive through a descriptor the event loop
// watches, so the run ends from the loop with its files whole.
int endSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
        return -1;
    }
    // A closed reader of the rows, or a file size limit, shows as a failed
    // write, not a killed program.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

} // namespace

int main(int argc, char** argv) {
    using namespace compass::logger;
    // Before anything is opened: the port must not become standard error.
    compass::openClosedStandardStreams();
    // Before Qt starts any thread, so that every thread blocks them.
    const int signalFd = endSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("compass-log");
    QCoreApplication::setApplicationVersion(kLoggerVersion);

    auto parsed = parseLogOptions(app.arguments().mid(1));
    if (const auto* end = std::get_if<CommandLineEnd>(&parsed)) {
        std::fputs(end->text.c_str(), end->status == 0 ? stdout : stderr);
        return end->status;
    }
    if (signalFd < 0) {
        std::fputs("compass-log: cannot catch SIGINT and SIGTERM\n", stderr);
        return kSetUpFailed;
    }
    LogRun run(std::get<LogOptions>(std::move(parsed)), signalFd);
    if (const int status = run.start(); status != 0) {
        return status;
    }
    if (run.finished()) {
        // QCoreApplication::exit() does nothing before the loop runs.
        return run.status();
    }
    return QCoreApplication::exec();
}
