#include "compass20/window/console20_window.h"
#include "console_common/drive_root.h"
#include "console_common/event_loop/end_signal_notifier.h"
#include "console_common/widgets/console_style.h"
#include "console_common/widgets/program_start.h"
#include "console_common/widgets/qt_file_dialogs.h"
#include "platform/end_signals.h"
#include "platform/local_time.h"
#include "platform/serial/serial_port.h"
#include "platform/standard_streams.h"

#include <QApplication>

int main(int argc, char** argv) {
    using namespace compass;
    const ProgramDescription program{
        "compass20", "Console for the older compass modules (20-byte frames).", false};
    if (const auto commandLine = readCommandLine(program, argc, argv);
        std::holds_alternative<int>(commandLine)) {
        return std::get<int>(commandLine);
    }
    preferSocketRepaints();
    QApplication app(argc, argv);
    app.setApplicationName("compass20");
    app.setDesktopFileName("compass20");
    // The design faces must map onto installed ones before any widget exists.
    useConsoleStyle(app);

    const std::optional<DriveCFolder> foundDriveC = findDriveCFolder();
    const Console20Folders folders{
        foundDriveC ? std::optional(foundDriveC->folder) : std::nullopt,
        foundDriveC ? std::optional(programFilesFolder(foundDriveC->folder)) : std::nullopt};
    if (!folders.driveC) {
        writeText(StandardStream::Error,
                  "compass20: no folder for the data-record file; set COMPASS_ROOT\n");
    }
    // Held for the program's life; taken before anything in the folder is touched.
    auto folderLock = lockDriveCFolder(program, folders.driveC);
    if (const int* status = std::get_if<int>(&folderLock)) {
        return *status;
    }

    SerialPort port;
    Console20 console(port, folders, localNow);
    compass20::Console20Window window(console);
    QtFileDialogs dialogs(folders.driveC);
    dialogs.setParent(&window);
    window.setFileDialogs(dialogs);
    // Watched before the start creates any file, so that a signal in the
    // start waits for the event loop rather than ending the program by
    // default. A desktop that shuts the program, or Ctrl+C in a terminal, closes the
    // window like its close box.
    const EndSignals endSignals(EndSignals::Afterwards::DefaultAction);
    const EndSignalNotifier onEndSignal(endSignals, [&window](int) { window.close(); });
    if (!endSignals.watching()) {
        writeText(StandardStream::Error, "compass20: the end signals are not watched\n");
    }
    window.start();
    if (foundDriveC && !driveCNotice(*foundDriveC).empty()) {
        console.showNotice(driveCNotice(*foundDriveC), NoticeTone::Alert);
    }
    window.show();
    return app.exec();
}
