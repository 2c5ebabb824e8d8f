#include "platform/serial/serial_port.h"

#include "link/device_facts.h"

#include <QMetaObject>
#include <QObject>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace compass {

namespace {

// The name of the group that owns the device; empty when it cannot be told.
std::string owningGroup(const std::filesystem::path& device) {
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0) {
        return {};
    }
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct group entry {};
    struct group* found = nullptr;
    while (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr) {
        return std::to_string(info.st_gid);
    }
    return found->gr_name;
}

// USB adapters otherwise hold received bytes back for up to 16 ms, which
// blurs the pauses between frames. Drivers without the mode (a
// pseudo-terminal) refuse; fine.
bool requestLowLatency(int descriptor) {
    struct serial_struct serial {};
    if (::ioctl(descriptor, TIOCGSERIAL, &serial) != 0) {
        return false;
    }
    serial.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(descriptor, TIOCSSERIAL, &serial) == 0;
}

std::optional<speed_t> speedOf(int baud) {
    struct Rate {
        int baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},     {2400, B2400},
        {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
        {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Rate& rate : kRates) {
        if (rate.baud == baud) {
            return rate.speed;
        }
    }
    return std::nullopt;
}

// Raw bytes both ways, no flow control, and a read that returns at once with
// what is there: the line reader does the waiting, in poll().
bool setUpLine(int descriptor, const LineSettings& line) {
    const std::optional<speed_t> speed = speedOf(line.baud);
    termios settings{};
    if (!speed || ::tcgetattr(descriptor, &settings) != 0) {
        return false;
    }
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (line.dataBits) {
    case 5:
        settings.c_cflag |= CS5;
        break;
    case 6:
        settings.c_cflag |= CS6;
        break;
    case 7:
        settings.c_cflag |= CS7;
        break;
    default:
        settings.c_cflag |= CS8;
        break;
    }
    switch (line.parity) {
    case 'E':
        settings.c_cflag |= PARENB;
        break;
    case 'O':
        settings.c_cflag |= PARENB | PARODD;
        break;
    case 'M':
        settings.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 'S':
        settings.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // POSIX has no 1.5 stop bits; a UART sends two for it at 5 data bits.
    if (line.stopBits != LineSettings::StopBits::One) {
        settings.c_cflag |= CSTOPB;
    }
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, *speed);
    ::cfsetospeed(&settings, *speed);
    return ::tcsetattr(descriptor, TCSANOW, &settings) == 0;
}

PortFailure failureOfOpen(int error) {
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EIO: // a node without hardware behind it
        return PortFailure::NotFound;
    case EBUSY: // another program's exclusive mode
        return PortFailure::InUse;
    default:
        return PortFailure::Other;
    }
}

} // namespace

OpenResult SerialPort::open(std::int16_t portNumber) {
    return openEntry(resolver_.resolve(portNumber), nullptr);
}

OpenResult SerialPort::reopen(std::int16_t portNumber, const KeptDevice& kept) {
    return openEntry(resolver_.resolve(portNumber), &kept);
}

OpenResult SerialPort::openPath(const std::filesystem::path& device) {
    return openEntry(pathEntry(device), nullptr);
}

OpenResult SerialPort::reopenPath(const std::filesystem::path& device, const KeptDevice& kept) {
    return openEntry(pathEntry(device), &kept);
}

std::optional<PortDevice> SerialPort::pathEntry(const std::filesystem::path& device) {
    std::error_code error;
    PortDevice entry{device, std::nullopt, 0};
    std::filesystem::path real = std::filesystem::canonical(device, error);
    if (!error) {
        entry.realPath = std::move(real);
    } else if (error != std::errc::no_such_file_or_directory) {
        entry.examineError = error.value();
    }
    return entry;
}

OpenResult SerialPort::openEntry(const std::optional<PortDevice>& device, const KeptDevice* kept) {
    if (isOpen()) {
        close();
    }
    if (!device || !device->realPath) {
        const bool denied = device && device->examineError == EACCES;
        return {denied ? PortFailure::AccessDenied : PortFailure::NotFound, {}};
    }
    const std::filesystem::path& real = *device->realPath;
    const std::string entry = device->path.string();
    // Never open a FIFO, a file or a folder as a port: an open could wait for
    // good. Nor the system's own terminals, whatever the entry leads to.
    const DeviceFacts facts = deviceFacts(real);
    if (!facts.characterDevice) {
        return {PortFailure::NotFound, {}};
    }
    if (kept) {
        if (const Return back = judgeReturn(*kept, entry, facts, {}); back != Return::Same) {
            return {back == Return::Another ? PortFailure::AnotherDevice : PortFailure::NotFound,
                    {}};
        }
    } else if (neverAPort(deviceKind(facts.number))) {
        return {PortFailure::NotFound, {}};
    }
    if (::faccessat(AT_FDCWD, real.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        return {PortFailure::AccessDenied, owningGroup(real)};
    }
    const OpenResult opened = openDescriptor(real, entry, kept);
    if (!opened.ok()) {
        return opened;
    }

    ++session_;
    openDevice_ = real;
    lowLatency_ = requestLowLatency(descriptor_);
    startReader();
    return {};
}

OpenResult SerialPort::openDescriptor(const std::filesystem::path& device, const std::string& entry,
                                      const KeptDevice* kept) {
    // Not blocking: a modem line without carrier would otherwise hold the open.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            return {PortFailure::AccessDenied, owningGroup(device)};
        }
        return {failureOfOpen(error), {}};
    }
    // Judged again on what was opened, before anything of it is changed: the
    // entry may have been swapped since it was looked at.
    const DeviceFacts held = openDeviceFacts(fd, device);
    const DeviceKind kind = deviceKind(held.number);
    PortFailure refused = PortFailure::None;
    if (kept) {
        const TerminalUse use =
            kind == DeviceKind::PseudoTerminal ? terminalUse(fd) : TerminalUse{};
        if (const Return back = judgeReturn(*kept, entry, held, use); back != Return::Same) {
            refused = back == Return::Another ? PortFailure::AnotherDevice : PortFailure::NotFound;
        }
    } else if (!held.characterDevice || neverAPort(kind)) {
        refused = PortFailure::NotFound;
    }
    if (refused != PortFailure::None) {
        ::close(fd);
        return {refused, {}};
    }
    // The lock keeps a second program off the line, the superuser's too (the
    // exclusive mode below does not stop the superuser).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return {error == EWOULDBLOCK ? PortFailure::InUse : PortFailure::Other, {}};
    }
    // A device that takes no terminal settings (/dev/null) is no serial line.
    termios probe{};
    if (::tcgetattr(fd, &probe) != 0) {
        ::close(fd);
        return {PortFailure::NotFound, {}, true};
    }
    ::ioctl(fd, TIOCEXCL);
    descriptor_ = fd;
    if (!applySettings()) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        descriptor_ = -1;
        return {PortFailure::Other, {}};
    }
    kept_ = keepDevice(entry, held);
    return {};
}

void SerialPort::close() {
    reader_.reset(); // before the descriptor it reads goes
    if (descriptor_ >= 0) {
        ::ioctl(descriptor_, TIOCNXCL);
        ::close(descriptor_);
        descriptor_ = -1;
    }
    openDevice_.clear();
    kept_.reset();
}

void SerialPort::setSettings(const LineSettings& settings) {
    if (!speedOf(settings.baud)) {
        return; // a rate this driver interface cannot set; the line keeps its own
    }
    settings_ = settings;
    if (isOpen()) {
        applySettings();
        reader_->setBaud(settings_.baud);
    }
}

std::string SerialPort::deviceName(std::int16_t portNumber) const {
    return resolver_.describe(portNumber);
}

bool SerialPort::write(const ByteBuffer& bytes) {
    if (!isOpen()) {
        return false;
    }
    // Whole or not at all, as the commands need: a driver that takes no more
    // for a whole second (flow stopped, a dead adapter) fails the write.
    std::size_t done = 0;
    int waits = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && waits++ < 100) {
            pollfd fd{descriptor_, POLLOUT, 0};
            ::poll(&fd, 1, 10);
        } else {
            return false;
        }
    }
    return true;
}

bool SerialPort::applySettings() {
    return setUpLine(descriptor_, settings_);
}

} // namespace compass
