// A console's real window, port and files, for the Wine tests with the
// offscreen platform, where no click can reach a window: the program presses
// the buttons a technician presses. It opens the port (the design's "1",
// COM1), starts compass25's frame record, prints the heading readout as the
// window shows it ("shown <text>") five times a second for six seconds,
// keeps compass20's data record ("保存文件") and ends with the end button.
//
//   wine_console_offscreen 25|20
//
// The record files go to COMPASS_ROOT, as in the programs.
#include "compass20/window/console20_window.h"
#include "compass25/compensation_upload.h"
#include "compass25/console25.h"
#include "compass25/window/console25_window.h"
#include "console_common/drive_root.h"
#include "console_common/widgets/console_style.h"
#include "console_common/widgets/qt_file_dialogs.h"
#include "platform/local_time.h"
#include "platform/serial/serial_port.h"
#include "solver/solver_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace compass;

QAbstractButton& button(QWidget& form, const char* name) {
    auto* found = form.findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (found == nullptr) {
        std::fprintf(stderr, "wine_console_offscreen: no button %s\n", name);
        std::exit(1);
    }
    return *found;
}

// Clicks `start`, shows the heading for six seconds, clicks `end` and stops.
int run(QApplication& app, QWidget& form, const std::vector<const char*>& start,
        const std::vector<const char*>& end) {
    form.show();
    for (const char* name : start) {
        button(form, name).click();
    }
    const auto* heading = form.findChild<QLabel*>(QStringLiteral("Label1"));
    if (heading == nullptr) {
        std::fprintf(stderr, "wine_console_offscreen: no heading readout\n");
        return 1;
    }
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        std::printf("shown %s\n", heading->text().toUtf8().constData());
        std::fflush(stdout);
        if (++ticks < 30) {
            return;
        }
        timer.stop();
        for (const char* name : end) {
            button(form, name).click();
        }
        // The end button has written and closed the files; a window the
        // design keeps open closes with the program.
        QTimer::singleShot(500, &app, [&form, &app] {
            form.close();
            app.quit();
        });
    });
    timer.start(200);
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    const std::string console = argc > 1 ? argv[1] : "";
    if (console != "25" && console != "20") {
        std::fprintf(stderr, "usage: wine_console_offscreen 25|20\n");
        return 2;
    }
    QApplication app(argc, argv);
    app.setApplicationName(QString::fromStdString("compass" + console));
    useConsoleStyle(app);
    SerialPort port;
    if (console == "25") {
        const std::optional<std::filesystem::path> driveC = driveCFolder();
        QtFileDialogs dialogs(driveC);
        CompensationSolverRegistry solvers = builtInSolvers();
        CompensationUpload upload(port, dialogs, solvers);
        Console25 console25(port, driveC, localNow, &upload);
        compass25::Console25Window form(console25, false);
        dialogs.setParent(&form);
        form.setFileDialogs(dialogs);
        form.start();
        // The frame record starts at JL_SJ, captioned "停止保存数据" in the design.
        return run(app, form, {"Command25", "JL_SJ"}, {"Command22"});
    }
    const Console20Folders folders{driveCFolder(), programFilesFolder()};
    Console20 console20(port, folders, localNow);
    compass20::Console20Window form(console20);
    QtFileDialogs dialogs(folders.driveC);
    dialogs.setParent(&form);
    form.setFileDialogs(dialogs);
    form.start();
    return run(app, form, {"Command25"}, {"Command26", "Command22"});
}
