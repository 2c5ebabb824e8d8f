#pragma once

#include "link/line_read.h"
#include "link/line_settings.h"
#include "link/port_writer.h"
#include "link/same_device.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace compass {

enum class PortFailure {
    None,
    NotFound,      // "串口不存在"
    InUse,         // "串口被占用"
    AccessDenied,  // "串口无访问权限"
    AnotherDevice, // at a return: the name leads to another device than the lost one
    Other,         // shown as nothing
};

struct OpenResult {
    PortFailure failure = PortFailure::None;
    std::string deviceGroup; // owner group of the device, for AccessDenied
    // NotFound, for a device that opened but takes no line settings (no
    // terminal): told by the port's own open, so nobody opens it beforehand.
    bool noTerminal = false;
    bool ok() const { return failure == PortFailure::None; }
};

// The serial port as the windows use it: numbered port, line setting, open and
// close, the reads of the line and the writer of the commands. The real one
// is SerialPort; tests use a fake.
class SerialLink : public PortWriter {
public:
    virtual OpenResult open(std::int16_t portNumber) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Applies at once, also while open.
    virtual void setSettings(const LineSettings& settings) = 0;
    virtual LineSettings settings() const = 0;
    // Called with every finished read of the line, in the order the bytes
    // came, on the thread that owns the link (the window's), however late
    // that thread gets to them.
    virtual void setReadHandler(std::function<void(LineRead)> handler) = 0;
    // Called once when an open device goes away (a USB adapter pulled out);
    // the port is already closed by then.
    virtual void setLostHandler(std::function<void()> handler) = 0;
    // The device a port number names right now, for the port box's tooltip;
    // empty when it names none or the link cannot tell.
    virtual std::string deviceName(std::int16_t /*portNumber*/) const { return {}; }
    // What the open port's device is, kept for its return (see same_device.h);
    // empty while closed, and from a link that cannot tell.
    virtual std::optional<KeptDevice> openedDevice() const { return std::nullopt; }
    // Opens the number again, as open() does, only when it leads to the kept
    // device by the same-device rule; AnotherDevice when another device took
    // its name, NotFound while it is away. A link that cannot tell finds none.
    virtual OpenResult reopen(std::int16_t /*portNumber*/, const KeptDevice& /*kept*/) {
        return {PortFailure::NotFound, {}};
    }
};

} // namespace compass
