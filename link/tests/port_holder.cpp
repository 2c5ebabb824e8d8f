// A second program on the serial line: opens a port number the way the
// consoles do and reports the result on one line; with "hold" it keeps the
// port until its standard input closes.
#include "platform/serial/serial_port.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char* failureName(compass::PortFailure failure) {
    switch (failure) {
    case compass::PortFailure::None:
        return "None";
    case compass::PortFailure::NotFound:
        return "NotFound";
    case compass::PortFailure::InUse:
        return "InUse";
    case compass::PortFailure::AccessDenied:
        return "AccessDenied";
    case compass::PortFailure::AnotherDevice:
        return "AnotherDevice";
    case compass::PortFailure::Other:
        break;
    }
    return "Other";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s hold|probe <port number>\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    compass::SerialPort port;
    const std::string mode = argv[1];
    const auto result = port.open(static_cast<std::int16_t>(std::atoi(argv[2])));
    if (result.ok()) {
        std::printf("opened\n");
    } else {
        std::printf("failed %s %s\n", failureName(result.failure), result.deviceGroup.c_str());
    }
    std::fflush(stdout);
    if (mode == "hold") {
        char byte = 0;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
    }
    return 0;
}
