#include "compass25/compensation_upload.h"
#include "compass25/console25.h"
#include "compass25/factory_mode.h"
#include "compass25/window/console25_window.h"
#include "console_common/drive_root.h"
#include "console_common/event_loop/end_signal_notifier.h"
#include "console_common/widgets/console_style.h"
#include "console_common/widgets/program_start.h"
#include "console_common/widgets/qt_file_dialogs.h"
#include "platform/end_signals.h"
#include "platform/local_time.h"
#include "platform/serial/serial_port.h"
#include "platform/standard_streams.h"
#include "solver/solver_registry.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace compass;
    const ProgramDescription program{
        "compass25", "Console for compass modules of the addressed protocol (25-byte frames).",
        true};
    const auto commandLine = readCommandLine(program, argc, argv);
    if (const int* status = std::get_if<int>(&commandLine)) {
        return *status;
    }
    const bool factory = factoryModeRequested(std::get<CommandLine>(commandLine).factory,
                                              std::getenv("COMPASS_FACTORY"));

    preferSocketRepaints();
    QApplication app(argc, argv);
    app.setApplicationName("compass25");
    app.setDesktopFileName("compass25");
    useConsoleStyle(app);

    const std::optional<DriveCFolder> foundDriveC = findDriveCFolder();
    const std::optional<std::filesystem::path> driveC =
        foundDriveC ? std::optional(foundDriveC->folder) : std::nullopt;
    if (!driveC) {
        writeText(StandardStream::Error,
                  "compass25: no folder for the record files; set COMPASS_ROOT\n");
    }
    // Held for the program's life; taken before anything in the folder is touched.
    auto folderLock = lockDriveCFolder(program, driveC);
    if (const int* status = std::get_if<int>(&folderLock)) {
        return *status;
    }

    SerialPort port;
    QtFileDialogs dialogs(driveC);
    CompensationSolverRegistry solvers = builtInSolvers();
    CompensationUpload upload(port, dialogs, solvers);
    Console25 console(port, driveC, localNow, &upload);

    compass25::Console25Window form(console, factory);
    dialogs.setParent(&form);
    form.setFileDialogs(dialogs);
    QObject::connect(
        &form, &compass25::Console25Window::exitFinished, &app, [&app](const ExitReport& report) {
            if (!report.archive.ok()) {
                writeText(StandardStream::Error,
                          "compass25: the data-record file stays under its plain name: " +
                              report.archive.error() + "\n");
            }
            app.quit();
        });
    // Watched before the start creates any file, so that a signal in the
    // start waits for the event loop rather than ending the program by
    // default. A desktop that shuts the program, or Ctrl+C in a terminal, closes the
    // window like its close box: the port is closed, the record files hold
    // whole lines.
    const EndSignals endSignals(EndSignals::Afterwards::DefaultAction);
    const EndSignalNotifier onEndSignal(endSignals, [&form](int) { form.close(); });
    if (!endSignals.watching()) {
        writeText(StandardStream::Error, "compass25: the end signals are not watched\n");
    }
    form.start();
    if (foundDriveC && !driveCNotice(*foundDriveC).empty()) {
        console.showNotice(driveCNotice(*foundDriveC), NoticeTone::Alert);
    }
    form.show();
    return app.exec();
}
