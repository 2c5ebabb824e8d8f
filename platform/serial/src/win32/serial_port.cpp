#include "platform/serial/serial_port.h"

#include "platform/utf8_path.h"

#include <QMetaObject>
#include <QObject>
#include <string>
#include <utility>
#include <windows.h>

namespace compass {

namespace {

// The rates the POSIX side can set, so that both take and refuse the same.
bool isKnownRate(int baud) {
    static constexpr int kRates[] = {300,   600,   1200,  1800,   2400,   4800,   9600,
                                     19200, 38400, 57600, 115200, 230400, 460800, 921600};
    for (const int rate : kRates) {
        if (rate == baud) {
            return true;
        }
    }
    return false;
}

std::wstring deviceOf(std::int16_t portNumber) {
    return L"\\\\.\\COM" + std::to_wstring(portNumber);
}

// Raw bytes both ways, no flow control; a read ends only once it has all
// the bytes it asked for: the line reader asks for one to wait on the line,
// and otherwise for those the port holds. Reads that end on a pause the port
// sees (interval timeouts) end late by varying times, which the reader would
// stamp as pauses of the line.
bool setUpLine(HANDLE port, const LineSettings& line) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(port, &dcb)) {
        return false;
    }
    dcb.BaudRate = static_cast<DWORD>(line.baud);
    dcb.fBinary = TRUE;
    dcb.ByteSize = static_cast<BYTE>(line.dataBits >= 5 && line.dataBits <= 8 ? line.dataBits : 8);
    switch (line.parity) {
    case 'E':
        dcb.Parity = EVENPARITY;
        break;
    case 'O':
        dcb.Parity = ODDPARITY;
        break;
    case 'M':
        dcb.Parity = MARKPARITY;
        break;
    case 'S':
        dcb.Parity = SPACEPARITY;
        break;
    default:
        dcb.Parity = NOPARITY;
        break;
    }
    dcb.fParity = dcb.Parity != NOPARITY;
    dcb.StopBits = line.stopBits == LineSettings::StopBits::One          ? ONESTOPBIT
                   : line.stopBits == LineSettings::StopBits::OneAndHalf ? ONE5STOPBITS
                                                                         : TWOSTOPBITS;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!::SetCommState(port, &dcb)) {
        return false;
    }
    COMMTIMEOUTS timeouts{};
    timeouts.WriteTotalTimeoutConstant = 1000;
    return ::SetCommTimeouts(port, &timeouts) != 0;
}

PortFailure failureOfOpen(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
        return PortFailure::NotFound;
    case ERROR_ACCESS_DENIED: // a COM port opened by another program
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return PortFailure::InUse;
    default:
        return PortFailure::Other;
    }
}

// "COM5" and "\\.\COM5" name one port; the device namespace is what opens
// COM10 and above, and any other name is taken as it is given.
std::filesystem::path namespacePath(const std::filesystem::path& device) {
    const std::wstring name = device.native();
    if (name.size() > 3 && (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"com") == 0) &&
        name.find_first_not_of(L"0123456789", 3) == std::wstring::npos) {
        return L"\\\\.\\" + name;
    }
    return device;
}

} // namespace

// The port number names COMn itself: there is no numbering rule to follow,
// and a COMn that comes back after it went away is opened again as the same
// port (Windows gives another adapter another number).
OpenResult SerialPort::open(std::int16_t portNumber) {
    if (portNumber < 1) {
        close();
        return {PortFailure::NotFound, {}};
    }
    return openEntry(PortDevice{deviceName(portNumber), deviceOf(portNumber), 0}, nullptr);
}

OpenResult SerialPort::reopen(std::int16_t portNumber, const KeptDevice& kept) {
    if (portNumber < 1) {
        close();
        return {PortFailure::NotFound, {}};
    }
    return openEntry(PortDevice{deviceName(portNumber), deviceOf(portNumber), 0}, &kept);
}

OpenResult SerialPort::openPath(const std::filesystem::path& device) {
    return openEntry(pathEntry(device), nullptr);
}

OpenResult SerialPort::reopenPath(const std::filesystem::path& device, const KeptDevice& kept) {
    return openEntry(pathEntry(device), &kept);
}

std::optional<PortDevice> SerialPort::pathEntry(const std::filesystem::path& device) {
    if (device.empty()) {
        return std::nullopt;
    }
    return PortDevice{device, namespacePath(device), 0};
}

OpenResult SerialPort::openEntry(const std::optional<PortDevice>& device, const KeptDevice* kept) {
    if (isOpen()) {
        close();
    }
    if (!device || !device->realPath) {
        return {PortFailure::NotFound, {}};
    }
    const OpenResult opened =
        openDescriptor(*device->realPath, platform::utf8Of(device->path), kept);
    if (!opened.ok()) {
        return opened;
    }
    ++session_;
    openDevice_ = *device->realPath;
    lowLatency_ = false; // an adapter's latency is its driver's setting here
    startReader();
    return {};
}

OpenResult SerialPort::openDescriptor(const std::filesystem::path& device, const std::string& entry,
                                      const KeptDevice* kept) {
    // Windows tells a port by its name alone: the rule sees the entry and a
    // serial line, so only the name it went away from is opened again.
    const DeviceFacts facts{true, {}, {}, {}};
    if (kept) {
        if (const Return back = judgeReturn(*kept, entry, facts, {}); back != Return::Same) {
            return {back == Return::Another ? PortFailure::AnotherDevice : PortFailure::NotFound,
                    {}};
        }
    }
    // Share mode 0: this program alone holds the port while it is open.
    const HANDLE port = ::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        return {failureOfOpen(::GetLastError()), {}};
    }
    // A device that takes no line settings is no serial port.
    DCB probe{};
    probe.DCBlength = sizeof probe;
    if (!::GetCommState(port, &probe)) {
        ::CloseHandle(port);
        return {PortFailure::NotFound, {}, true};
    }
    descriptor_ = port;
    if (!applySettings()) {
        ::CloseHandle(port);
        descriptor_ = platform::kNoHandle;
        return {PortFailure::Other, {}};
    }
    kept_ = keepDevice(entry, facts);
    return {};
}

void SerialPort::close() {
    reader_.reset(); // before the handle it reads goes
    if (descriptor_ != platform::kNoHandle) {
        ::CloseHandle(descriptor_);
        descriptor_ = platform::kNoHandle;
    }
    openDevice_.clear();
    kept_.reset();
}

void SerialPort::setSettings(const LineSettings& settings) {
    if (!isKnownRate(settings.baud)) {
        return; // a rate the POSIX side cannot set either; the line keeps its own
    }
    settings_ = settings;
    if (isOpen()) {
        applySettings();
        reader_->setBaud(settings_.baud);
    }
}

std::string SerialPort::deviceName(std::int16_t portNumber) const {
    return portNumber < 1 ? std::string() : "COM" + std::to_string(portNumber);
}

bool SerialPort::write(const ByteBuffer& bytes) {
    if (!isOpen()) {
        return false;
    }
    if (bytes.empty()) {
        return true;
    }
    // Whole or not at all, as the commands need: a driver that takes no more
    // for a whole second (flow stopped, a dead adapter) fails the write.
    OVERLAPPED done{};
    done.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (done.hEvent == nullptr) {
        return false;
    }
    DWORD written = 0;
    bool ok = ::WriteFile(descriptor_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                          &done) != 0;
    if (!ok && ::GetLastError() == ERROR_IO_PENDING) {
        if (::WaitForSingleObject(done.hEvent, 1000) != WAIT_OBJECT_0) {
            ::CancelIoEx(descriptor_, &done);
        }
        ok = ::GetOverlappedResult(descriptor_, &done, &written, TRUE) != 0;
    }
    ::CloseHandle(done.hEvent);
    return ok && written == bytes.size();
}

bool SerialPort::applySettings() {
    return setUpLine(descriptor_, settings_);
}

} // namespace compass
