#include "link/same_device.h"

namespace compass {

namespace {

// The numbers of Linux's devices.txt.
constexpr std::uint32_t kVirtualConsoleMajor = 4; // minors below 64; ttyS from 64
constexpr std::uint32_t kTtyAuxMajor = 5;         // 0 /dev/tty, 1 /dev/console, 2 /dev/ptmx
constexpr std::uint32_t kBsdMasterMajor = 2;
constexpr std::uint32_t kBsdSlaveMajor = 3;
constexpr std::uint32_t kPtySlaveFirstMajor = 136; // up to 143
constexpr std::uint32_t kPtySlaveLastMajor = 143;

// udev names an adapter usb-<vendor>_<model>_<serial>-if<NN>[-port<N>]: the
// serial sits between an underscore and the interface's dash.
bool nameHoldsSerial(const std::string& name, const std::string& serial) {
    if (serial.empty()) {
        return false;
    }
    const std::string token = "_" + serial + "-";
    return name.find(token) != std::string::npos;
}

} // namespace

DeviceKind deviceKind(DeviceNumber number) {
    if (number.major == kTtyAuxMajor) {
        switch (number.minor) {
        case 0:
            return DeviceKind::ControllingTerminal;
        case 1:
            return DeviceKind::SystemConsole;
        case 2:
            return DeviceKind::PseudoTerminalMaster;
        default:
            return DeviceKind::SerialLine;
        }
    }
    if (number.major == kVirtualConsoleMajor && number.minor < 64) {
        return DeviceKind::VirtualConsole;
    }
    if (number.major == kBsdMasterMajor) {
        return DeviceKind::PseudoTerminalMaster;
    }
    if (number.major == kBsdSlaveMajor ||
        (number.major >= kPtySlaveFirstMajor && number.major <= kPtySlaveLastMajor)) {
        return DeviceKind::PseudoTerminal;
    }
    return DeviceKind::SerialLine;
}

bool neverAPort(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::ControllingTerminal:
    case DeviceKind::SystemConsole:
    case DeviceKind::PseudoTerminalMaster:
    case DeviceKind::VirtualConsole:
        return true;
    case DeviceKind::SerialLine:
    case DeviceKind::PseudoTerminal:
        break;
    }
    return false;
}

DeviceIdentity identityOf(const DeviceFacts& facts) {
    DeviceIdentity identity{{}, facts.usbSerial};
    for (const std::string& name : facts.byIdNames) {
        if (nameHoldsSerial(name, facts.usbSerial)) {
            identity.byIdName = name;
            break;
        }
    }
    return identity;
}

KeptDevice keepDevice(std::string entry, const DeviceFacts& facts) {
    return KeptDevice{std::move(entry), facts.number, deviceKind(facts.number), identityOf(facts)};
}

Return judgeReturn(const KeptDevice& kept, const std::string& entry, const DeviceFacts& found,
                   const TerminalUse& use) {
    // Only through the name it went away from: a number whose link is gone
    // must not reach the next device of the numbering rule.
    if (entry != kept.entry || !found.characterDevice) {
        return Return::Away;
    }
    const DeviceKind kind = deviceKind(found.number);
    if (neverAPort(kind) || kind != kept.kind || found.number != kept.number ||
        identityOf(found) != kept.identity) {
        return Return::Another;
    }
    // A freed pseudo-terminal is soon given to the next program that asks,
    // a terminal window's shell as likely as a simulator.
    if (kind == DeviceKind::PseudoTerminal && (use.controlsASession || use.heldByOthers)) {
        return Return::Another;
    }
    return Return::Same;
}

std::string describeDevice(const KeptDevice& device) {
    // Windows gives a port no device number: it is known by its name alone.
    std::string text =
        device.number == DeviceNumber{}
            ? std::string()
            : std::to_string(device.number.major) + ":" + std::to_string(device.number.minor) + " ";
    text += device.kind == DeviceKind::PseudoTerminal ? "pseudo-terminal" : "serial line";
    if (!device.identity.byIdName.empty()) {
        text += ", by-id " + device.identity.byIdName;
    }
    if (!device.identity.usbSerial.empty()) {
        text += ", USB serial " + device.identity.usbSerial;
    }
    return text;
}

} // namespace compass
