#pragma once

#include "link/line_read.h"
#include "link/line_settings.h"
#include "link/port_writer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace compass {

enum class PortFailure {
    None,
    NotFound,     // "串口不存在"
    InUse,        // "串口被占用"
    AccessDenied, // "串口无访问权限"
    Other,        // shown as nothing
};

struct OpenResult {
    PortFailure failure = PortFailure::None;
    std::string deviceGroup; // owner group of the device, for AccessDenied
    bool ok() const { return failure == PortFailure::None; }
};

// What a port number names right now, for telling whether a lost device came
// back: whether a device is there, the name the number took to it (the comN
// entry or the device path), and what tells it from another device that
// takes the same name (a USB adapter's serial number); empty where it has
// nothing of its own (a built-in port, a pseudo-terminal).
struct DevicePresence {
    bool present = false;
    std::string identity;
    std::string path;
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
    // Whether the number names a device now, and which; a link that cannot
    // tell names none.
    virtual DevicePresence presence(std::int16_t /*portNumber*/) const { return {}; }
};

} // namespace compass
