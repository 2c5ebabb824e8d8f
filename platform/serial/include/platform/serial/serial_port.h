#pragma once

#include "link/port_resolver.h"
#include "link/serial_link.h"
#include "platform/native_handle.h"
#include "platform/serial/line_reader.h"

#include <filesystem>
#include <memory>
#include <optional>

class QObject;

namespace compass {

// The real serial port. A port number names a device through the
// PortResolver; the device is opened by its real path, so that two names of
// one device share one lock. On Windows a port number n names COMn itself,
// opened for this program alone. The port owns the descriptor: it opens, sets up,
// writes and closes it, and a LineReader on its own thread is the only one
// that reads it. Each finished read, and the loss of the device, reach the
// handlers through the event loop of the thread that made the port (a
// QCoreApplication is enough).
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
    bool isOpen() const override { return descriptor_ != platform::kNoHandle; }
    void setSettings(const LineSettings& settings) override;
    LineSettings settings() const override { return settings_; }
    void setReadHandler(std::function<void(LineRead)> handler) override;
    void setLostHandler(std::function<void()> handler) override;
    std::string deviceName(std::int16_t portNumber) const override;
    std::optional<KeptDevice> openedDevice() const override { return kept_; }
    OpenResult reopen(std::int16_t portNumber, const KeptDevice& kept) override;

    // A device named by its path, not by a number (compass-log --device):
    // the path itself is the entry the device comes back through.
    OpenResult openPath(const std::filesystem::path& device);
    OpenResult reopenPath(const std::filesystem::path& device, const KeptDevice& kept);

    [[nodiscard]] bool write(const ByteBuffer& bytes) override;

    // The real path of the open device; empty while closed.
    const std::filesystem::path& openDevice() const { return openDevice_; }
    // Whether the driver took the low-latency request of the last open
    // (a pseudo-terminal has no such mode).
    bool lowLatency() const { return lowLatency_; }

private:
    static std::optional<PortDevice> pathEntry(const std::filesystem::path& device);
    OpenResult openEntry(const std::optional<PortDevice>& device, const KeptDevice* kept);
    OpenResult openDescriptor(const std::filesystem::path& device, const std::string& entry,
                              const KeptDevice* kept);
    bool applySettings();
    // The line reader of the open handle, whose news deliver() hands on.
    void startReader();
    void deliver(unsigned session);

    PortResolver resolver_;
    std::unique_ptr<QObject> events_; // where the reader's news is posted
    platform::NativeHandle descriptor_ = platform::kNoHandle;
    std::unique_ptr<LineReader> reader_;
    LineSettings settings_;
    std::function<void(LineRead)> read_;
    std::function<void()> lost_;
    std::filesystem::path openDevice_;
    std::optional<KeptDevice> kept_; // what the open device was at its open
    bool lowLatency_ = false;
    unsigned session_ = 0; // counts opens, so news of an earlier open is ignored
};

} // namespace compass
