#pragma once

#include "link/line_settings.h"
#include "link/port_resolver.h"
#include "link/serial_link.h"

#include <filesystem>
#include <memory>

class QSerialPort;
class QSocketNotifier;

namespace compass {

// The real serial port, on QSerialPort. A port number names a device through
// the PortResolver; the device is opened by its real path, so that two names
// of one device share one lock.
//
// The poll tick reads the descriptor itself: QSerialPort's read notifier
// would otherwise wake the event loop for every byte that comes in. Qt is
// given a one-byte buffer, fills it with the first byte after the open and
// then reads no more. A device that goes away is noticed by a watch on the
// descriptor's error state or by a failed read; the loss handler runs from
// the event loop.
class SerialPort final : public SerialLink {
public:
    // Resolves numbers through the default ports folder.
    SerialPort();
    explicit SerialPort(PortResolver resolver);
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    OpenResult open(std::int16_t portNumber) override;
    void close() override;
    bool isOpen() const override;
    void setSettings(const std::string& settings) override;
    std::string settings() const override;
    void setLostHandler(std::function<void()> handler) override;
    std::string deviceName(std::int16_t portNumber) const override;

    std::int16_t available() override;
    ByteBuffer takeAll() override;
    [[nodiscard]] bool write(const ByteBuffer& bytes) override;

    // The real path of the open device; empty while closed.
    const std::filesystem::path& openDevice() const { return openDevice_; }
    // Whether the driver took the low-latency request of the last open
    // (a pseudo-terminal has no such mode).
    bool lowLatency() const { return lowLatency_; }

private:
    int descriptor() const;
    void fetch();
    void onQtRead();
    void applySettings();
    void onError(int error);
    void reportLoss();

    PortResolver resolver_;
    std::unique_ptr<QSerialPort> port_;
    std::unique_ptr<QSocketNotifier> lossWatch_;
    ByteBuffer received_;      // read from the descriptor, not yet taken
    bool qtByteTaken_ = false; // Qt's one byte of this open is in received_
    LineSettings settings_;
    std::function<void()> lost_;
    std::filesystem::path openDevice_;
    bool lowLatency_ = false;
    unsigned session_ = 0; // counts opens, so a late loss report of an earlier open is ignored
    bool lossQueued_ = false;
};

} // namespace compass
