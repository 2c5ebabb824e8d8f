/*
 * Judges whether a path can be a serial line, first by its file type and then by whether it
 * accepts its own terminal settings back.
 */
#include "platform/serial/serial_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace compass {

bool isCharacterDevice(const std::filesystem::path& device) {
    struct stat info {};
    // stat follows links, so a link to a device counts; a missing path gives false.
    return ::stat(device.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool refusesLineSettings(const std::filesystem::path& device) {
    if (!isCharacterDevice(device)) {
        return true;
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    termios attributes{};
    // Set back unchanged: a device that is no terminal refuses both.
    const bool refused =
        ::tcgetattr(fd, &attributes) != 0 || ::tcsetattr(fd, TCSANOW, &attributes) != 0;
    ::close(fd);
    return refused;
}

} // namespace compass
