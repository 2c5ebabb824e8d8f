#include "console_common/drive_root.h"
#include "console_common/local_time.h"
#include "console_widgets/font_faces.h"
#include "form1.h"
#include "link/serial_port.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The design faces must map onto installed ones before any widget exists.
    compass::installFontFaces();

    compass::SerialPort port;
    compass::Form1 window(
        port, compass::Console20Folders{compass::driveCFolder(), compass::programFilesFolder()});
    window.start(compass::localNow());
    window.show();
    return app.exec();
}
