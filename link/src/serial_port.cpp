#include "link/serial_port.h"

#include <QMetaObject>
#include <QSerialPort>
#include <algorithm>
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

} // namespace

SerialPort::SerialPort() : SerialPort(PortResolver(PortResolver::defaultPortsFolder())) {}

SerialPort::SerialPort(PortResolver resolver)
    : resolver_(std::move(resolver)), port_(std::make_unique<QSerialPort>()) {
    QObject::connect(port_.get(), &QSerialPort::errorOccurred, port_.get(),
                     [this](QSerialPort::SerialPortError error) { onError(error); });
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
        return {PortFailure::NotFound, {}};
    }
    const std::filesystem::path& real = *device->realPath;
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
            return {PortFailure::Other, {}};
        }
    }
    ++session_;
    lossQueued_ = false;
    openDevice_ = real;
    applySettings();
    lowLatency_ = requestLowLatency(static_cast<int>(port_->handle()));
    return {};
}

void SerialPort::close() {
    if (port_->isOpen()) {
        port_->close();
    }
    openDevice_.clear();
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
    refresh();
    const qint64 count = std::min<qint64>(port_->bytesAvailable(), INT16_MAX);
    return static_cast<std::int16_t>(count);
}

ByteBuffer SerialPort::takeAll() {
    if (!port_->isOpen()) {
        return {};
    }
    refresh();
    const QByteArray bytes = port_->readAll();
    return ByteBuffer(bytes.begin(), bytes.end());
}

bool SerialPort::write(const ByteBuffer& bytes) {
    if (!port_->isOpen()) {
        return false;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (port_->write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        return false;
    }
    // Hand the bytes to the driver now rather than on the next turn of the
    // event loop; this does not wait for them to go out on the line.
    port_->waitForBytesWritten(0);
    return true;
}

void SerialPort::refresh() {
    // QSerialPort fills its buffer from the event loop, so after a busy spell
    // its count lags the driver's and the settle rule would take half a frame.
    // Pull in what the driver holds now; this never waits.
    port_->waitForReadyRead(0);
}

void SerialPort::applySettings() {
    port_->setBaudRate(settings_.baud);
    port_->setParity(qtParity(settings_.parity));
    port_->setDataBits(static_cast<QSerialPort::DataBits>(settings_.dataBits));
    port_->setStopBits(qtStopBits(settings_.stopBits));
    port_->setFlowControl(QSerialPort::NoFlowControl);
}

void SerialPort::onError(int error) {
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError) {
        return;
    }
    if (!port_->isOpen() || lossQueued_) {
        return;
    }
    // QSerialPort keeps reporting a vanished device in a busy loop until the
    // port is closed. Close from the event loop rather than from inside
    // QSerialPort's own read handler.
    lossQueued_ = true;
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
