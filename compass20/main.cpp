#include "console_common/drive_root.h"
#include "console_common/local_time.h"
#include "console_widgets/console_style.h"
#include "end_signals.h"
#include "form1.h"
#include "link/serial_port.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace compass;
    // Before Qt starts a thread, so that no thread takes the end signals.
    const bool signalsBlocked = EndSignals::blockInThisThread();
    QApplication app(argc, argv);
    app.setApplicationName("compass20");
    app.setDesktopFileName("compass20");
    // The design faces must map onto installed ones before any widget exists.
    useConsoleStyle(app);

    const Console20Folders folders{driveCFolder(), programFilesFolder()};
    if (!folders.driveC) {
        std::fprintf(stderr, "compass20: no folder for the data-record file; set COMPASS_ROOT\n");
    }

    SerialPort port;
    Form1 window(port, folders);
    window.start(localNow());
    // A desktop that shuts the program, or Ctrl+C in a terminal, closes the
    // window like its close box.
    const EndSignals endSignals([&window] { window.close(); });
    if (!signalsBlocked || !endSignals.watching()) {
        std::fprintf(stderr, "compass20: the end signals are not watched\n");
    }
    window.show();
    return app.exec();
}
