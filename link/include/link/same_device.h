#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace compass {

// A device node's number, as the system gives it.
struct DeviceNumber {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    auto operator<=>(const DeviceNumber&) const = default;
};

// What the system says of a device node (see device_facts.h for where it is
// read from); plain values, so that the rule below needs no system.
struct DeviceFacts {
    bool characterDevice = false;
    DeviceNumber number;
    // The names under /dev/serial/by-id whose links lead to the device.
    std::vector<std::string> byIdNames;
    // The USB serial number of the adapter above it in /sys; empty when none.
    std::string usbSerial;
};

// Who else uses a pseudo-terminal's slave, as found at a return.
struct TerminalUse {
    bool controlsASession = false; // the controlling terminal of a session (a shell's)
    bool heldByOthers = false;     // open in a process that holds no master of it
};

// What kind of character device a number names. The system's own terminals
// are no serial line of a module, whatever a port entry leads to.
enum class DeviceKind {
    SerialLine,           // a UART, a USB adapter, any other terminal device
    PseudoTerminal,       // the slave side, as a simulator's line
    ControllingTerminal,  // /dev/tty
    SystemConsole,        // /dev/console
    PseudoTerminalMaster, // /dev/ptmx and the old BSD masters
    VirtualConsole,       // /dev/tty0 to /dev/tty63
};

DeviceKind deviceKind(DeviceNumber number);
bool neverAPort(DeviceKind kind);

// What tells an adapter from another that takes its name: its by-id name and
// its USB serial number, both. A by-id link counts only when its name holds
// the serial number /sys gives, so that a link left behind by a pulled
// adapter does not lend its name to the next one.
struct DeviceIdentity {
    std::string byIdName;
    std::string usbSerial;
    bool operator==(const DeviceIdentity&) const = default;
};

DeviceIdentity identityOf(const DeviceFacts& facts);

// What a port was at its first open: the name it was opened through (the
// comN entry or the device path, never what the numbering rule would name
// next), its device number, kind and identity.
struct KeptDevice {
    std::string entry;
    DeviceNumber number;
    DeviceKind kind = DeviceKind::SerialLine;
    DeviceIdentity identity;
};

KeptDevice keepDevice(std::string entry, const DeviceFacts& facts);

enum class Return {
    Same,    // open it again
    Away,    // the name is not back yet (or leads elsewhere by another entry)
    Another, // the name is back, but another device holds it
};

// The one rule for a device that comes back under the name it went away
// from. `use` matters only for a pseudo-terminal.
Return judgeReturn(const KeptDevice& kept, const std::string& entry, const DeviceFacts& found,
                   const TerminalUse& use);

// The device in words, for compass-log's header and summary: "188:0 serial
// line, by-id usb-FTDI_FT232R_A50285BI-if00-port0, USB serial A50285BI".
std::string describeDevice(const KeptDevice& device);

} // namespace compass
