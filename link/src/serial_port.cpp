#include "link/serial_port.h"

#include "link/serial_device.h"

#include <QMetaObject>
#include <QSerialPort>
#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

// USB adapters otherwise hold received bytes back for up to 16 ms, which cuts
// frames apart. Drivers without the mode (a pseudo-terminal) refuse; fine.
bool requestLowLatency(int descriptor) {
    struct serial_struct serial {};
    if (::ioctl(descriptor, TIOCGSERIAL, &serial) != 0) {
        return false;
    }
    serial.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(descriptor, TIOCSSERIAL, &serial) == 0;
}

QSerialPort::Parity qtParity(char parity) {
    switch (parity) {
    case 'E':
        return QSerialPort::EvenParity;
    case 'O':
        return QSerialPort::OddParity;
    case 'M':
        return QSerialPort::MarkParity;
    case 'S':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits qtStopBits(LineSettings::StopBits stopBits) {
    switch (stopBits) {
    case LineSettings::StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case LineSettings::StopBits::Two:
        return QSerialPort::TwoStop;
    case LineSettings::StopBits::One:
        break;
    }
    return QSerialPort::OneStop;
}

// QSerialPort's own buffer: once it holds this much, Qt stops reading the
// device, and with it waking the event loop, for as long as it holds it.
constexpr qint64 kQtReadBuffer = 1;

} // namespace

SerialPort::SerialPort() : SerialPort(PortResolver(PortResolver::defaultPortsFolder())) {}

SerialPort::SerialPort(PortResolver resolver)
    : resolver_(std::move(resolver)), port_(std::make_unique<QSerialPort>()) {
    port_->setReadBufferSize(kQtReadBuffer);
    QObject::connect(port_.get(), &QSerialPort::errorOccurred, port_.get(),
                     [this](QSerialPort::SerialPortError error) { onError(error); });
    QObject::connect(port_.get(), &QSerialPort::readyRead, port_.get(), [this] { onQtRead(); });
}

SerialPort::~SerialPort() {
    lost_ = {};
    close();
}

OpenResult SerialPort::open(std::int16_t portNumber) {
    if (isOpen()) {
        close();
    }
    const auto device = resolver_.resolve(portNumber);
    if (!device || !device->realPath) {
        const bool denied = device && device->examineError == EACCES;
        return {denied ? PortFailure::AccessDenied : PortFailure::NotFound, {}};
    }
    const std::filesystem::path& real = *device->realPath;
    // Never open a FIFO, a file or a folder as a port: an open could wait for good.
    if (!isCharacterDevice(real)) {
        return {PortFailure::NotFound, {}};
    }
    // Qt reports a device the user may not open and one another program holds
    // alike; tell them apart before opening.
    if (::faccessat(AT_FDCWD, real.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        return {PortFailure::AccessDenied, owningGroup(real)};
    }

    port_->setPortName(QString::fromStdString(real.string()));
    applySettings();
    if (!port_->open(QIODevice::ReadWrite)) {
        switch (port_->error()) {
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::ResourceError: // a node without hardware behind it
            return {PortFailure::NotFound, {}};
        case QSerialPort::PermissionError: // Qt's lock file or the holder's exclusive mode
            return {PortFailure::InUse, {}};
        default:
            // A device that is no serial line (/dev/null) fails Qt's setup.
            return {refusesLineSettings(real) ? PortFailure::NotFound : PortFailure::Other, {}};
        }
    }
    ++session_;
    lossQueued_ = false;
    received_.clear();
    qtByteTaken_ = false;
    openDevice_ = real;
    applySettings();
    lowLatency_ = requestLowLatency(descriptor());
    // A device that goes away leaves its descriptor in an error state (a
    // hang-up), seen here even while Qt reads nothing.
    lossWatch_ = std::make_unique<QSocketNotifier>(descriptor(), QSocketNotifier::Exception);
    QObject::connect(lossWatch_.get(), &QSocketNotifier::activated, lossWatch_.get(),
                     [this] { reportLoss(); });
    return {};
}

void SerialPort::close() {
    lossWatch_.reset(); // before the descriptor it watches goes
    if (port_->isOpen()) {
        port_->close();
    }
    openDevice_.clear();
    received_.clear();
    qtByteTaken_ = false;
}

bool SerialPort::isOpen() const {
    return port_->isOpen();
}

void SerialPort::setSettings(const std::string& settings) {
    if (const auto parsed = parseLineSettings(settings)) {
        settings_ = *parsed;
        applySettings();
    }
}

std::string SerialPort::settings() const {
    return formatLineSettings(settings_);
}

void SerialPort::setLostHandler(std::function<void()> handler) {
    lost_ = std::move(handler);
}

std::string SerialPort::deviceName(std::int16_t portNumber) const {
    return resolver_.describe(portNumber);
}

std::int16_t SerialPort::available() {
    if (!port_->isOpen()) {
        return 0;
    }
    fetch();
    return static_cast<std::int16_t>(std::min<std::size_t>(received_.size(), INT16_MAX));
}

ByteBuffer SerialPort::takeAll() {
    if (!port_->isOpen()) {
        return {};
    }
    fetch();
    return std::exchange(received_, {});
}

void SerialPort::fetch() {
    // Reading the driver dry also brings in what it still had on its way (the
    // kernel's receive work), so the count is the line's as it is now,
    // however busy the event loop was.
    std::array<std::uint8_t, 4096> chunk{};
    while (true) {
        const ssize_t n = ::read(descriptor(), chunk.data(), chunk.size());
        if (n > 0) {
            received_.insert(received_.end(), chunk.begin(), chunk.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // All taken: a line set to return at once (VMIN and VTIME 0) reads as
        // empty, as does one that was hung up, which the watch tells.
        if (n == 0 || errno == EAGAIN) {
            return;
        }
        reportLoss();
        return;
    }
}

void SerialPort::onQtRead() {
    // Qt read the oldest byte the driver held into its own buffer, which is
    // full with it. The byte stays there, so Qt reads nothing more while the
    // port is open; a copy joins the bytes received so far, in its place.
    char byte = 0;
    if (!qtByteTaken_ && port_->peek(&byte, 1) == 1) {
        received_.push_back(static_cast<std::uint8_t>(byte));
        qtByteTaken_ = true;
    }
}

bool SerialPort::write(const ByteBuffer& bytes) {
    if (!port_->isOpen()) {
        return false;
    }
    // Straight to the driver, without waiting for a turn of the event loop;
    // what it cannot take now Qt sends as soon as it can, after what Qt
    // still holds from an earlier write.
    std::size_t done = 0;
    if (port_->bytesToWrite() == 0) {
        while (done < bytes.size()) {
            const ssize_t n = ::write(descriptor(), bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                break;
            } else {
                return false;
            }
        }
    }
    const auto rest = static_cast<qint64>(bytes.size() - done);
    return rest == 0 ||
           port_->write(reinterpret_cast<const char*>(bytes.data() + done), rest) == rest;
}

int SerialPort::descriptor() const {
    return static_cast<int>(port_->handle());
}

void SerialPort::applySettings() {
    port_->setBaudRate(settings_.baud);
    port_->setParity(qtParity(settings_.parity));
    port_->setDataBits(static_cast<QSerialPort::DataBits>(settings_.dataBits));
    port_->setStopBits(qtStopBits(settings_.stopBits));
    port_->setFlowControl(QSerialPort::NoFlowControl);
}

void SerialPort::onError(int error) {
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) {
        reportLoss();
    }
}

void SerialPort::reportLoss() {
    if (!port_->isOpen() || lossQueued_) {
        return;
    }
    // A vanished device keeps reporting itself (QSerialPort's error, the
    // watch) in a busy loop until the port is closed. Close from the event
    // loop rather than from inside a tick or QSerialPort's own read handler.
    lossQueued_ = true;
    if (lossWatch_) {
        lossWatch_->setEnabled(false);
    }
    const unsigned session = session_;
    QMetaObject::invokeMethod(
        port_.get(),
        [this, session] {
            if (session != session_ || !port_->isOpen()) {
                return;
            }
            close();
            if (lost_) {
                lost_();
            }
        },
        Qt::QueuedConnection);
}

} // namespace compass
