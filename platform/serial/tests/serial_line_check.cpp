// serial_line_check: opens COMn through SerialPort and writes every read of
// the line as one line of hex bytes to standard output, until the line goes
// away or stays quiet; or says why the port did not open. Run under Wine
// against compass-sim by scripts/test-windows.sh, which compares the reads
// with the frames the simulator sent.
#include "link/port_panel.h"
#include "platform/serial/serial_port.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

std::string hex(const compass::ByteBuffer& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::string_view failureText(compass::PortFailure failure) {
    switch (failure) {
    case compass::PortFailure::NotFound:
        return compass::port_texts::kNotFound;
    case compass::PortFailure::InUse:
        return compass::port_texts::kInUse;
    default:
        return "other";
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: serial_line_check PORT BAUD\n", stderr);
        return 2;
    }
    const auto port = static_cast<std::int16_t>(std::stoi(argv[1]));
    compass::SerialPort line;
    compass::LineSettings settings;
    settings.baud = std::stoi(argv[2]);
    line.setSettings(settings);

    // Quiet this long after the last read: the simulator has stopped.
    constexpr int kQuietMs = 5000;
    QTimer quiet;
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, &app, [] {
        std::fputs("ended: quiet\n", stderr);
        QCoreApplication::exit(0);
    });
    line.setReadHandler([&quiet](compass::LineRead read) {
        std::printf("%s\n", hex(read.bytes).c_str());
        quiet.start(kQuietMs);
    });
    line.setLostHandler([] {
        std::fputs("ended: lost\n", stderr);
        QCoreApplication::exit(0);
    });
    const compass::OpenResult opened = line.open(port);
    if (!opened.ok()) {
        std::printf("failure: %s\n", std::string(failureText(opened.failure)).c_str());
        return 3;
    }
    std::fflush(stdout);
    std::fputs("open\n", stderr);
    quiet.start(60000);
    const int status = app.exec();
    std::fflush(stdout);
    return status;
}
