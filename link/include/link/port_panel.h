#pragma once

#include "link/line_read.h"
#include "link/serial_link.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

// The texts of the port row, in one place.
namespace port_texts {
inline constexpr std::string_view kOpen = "打开串口";
inline constexpr std::string_view kClose = "关闭串口";
inline constexpr std::string_view kNotFound = "串口不存在";
inline constexpr std::string_view kInUse = "串口被占用";
inline constexpr std::string_view kAccessDenied = "串口无访问权限";
} // namespace port_texts

// The port lamp Shape3 of compass25.
enum class PortLamp { Black, Red, Off };

// How one console's port row differs from the other's.
struct PortRowStyle {
    // A click that opens or closes the port clears the failure label; otherwise
    // the label keeps its text until another failure.
    bool clickClearsFailure = true;
};

// What a port event asks of the port status line; an empty optional leaves
// the line as it is.
struct FailureLabelUpdate {
    std::optional<std::string> text;
    std::optional<std::string> tooltip;
};

// The port row: the port button, the port number box, the baud list and, in
// compass25, the lamp. The caption and the lamp always tell the port's real
// state, except right after a change of the number while open: then they read
// "closed" and the next click moves the port to the new number. When the open
// device goes away, the row waits for the same device to come back on the
// same number and opens it again as a click would; a click or a new number
// ends the wait.
class PortPanel {
public:
    PortPanel(SerialLink& link, PortRowStyle style);

    FailureLabelUpdate click(std::string_view portNumber); // togglePort
    void portNumberChanged();
    void baudTextChanged(std::string_view listText); // Change and Click of the baud list
    FailureLabelUpdate deviceLost();
    // While waiting, looks for the lost device at most once per kLookEvery;
    // the label update of the reopening once it is open again.
    std::optional<FailureLabelUpdate> watchLostDevice(LineClock::time_point now);
    // True once in a wait, the first time a look found another device under
    // the lost one's name (and left it alone); cleared by the call.
    bool takeAnotherDeviceNews();
    bool waitingForDevice() const { return waitingFor_.has_value(); }
    // Closes the open port and opens it again at `settings` (the rate search's
    // next rate): only the device it was, by the rule of a return, so that
    // no device that took its name meanwhile is opened. Refused, the port
    // stays closed and the row waits for its device as after a loss, and
    // another device under the name is news as in that wait.
    FailureLabelUpdate reopenAt(const LineSettings& settings);
    // The number the port is open on; empty while it is closed.
    std::optional<std::int16_t> openNumber() const {
        return open_ ? std::optional<std::int16_t>(open_->number) : std::nullopt;
    }

    static constexpr LineClock::duration kLookEvery = std::chrono::seconds(1);

    // The number box's tooltip: which device the typed number names right now.
    std::string portNumberTooltip(std::string_view portNumber) const;

    const std::string& caption() const { return caption_; } // "打开串口" / "关闭串口"
    PortLamp lamp() const { return lamp_; }

private:
    FailureLabelUpdate openOn(std::string_view portNumber);
    FailureLabelUpdate opened(std::int16_t number);

    // The number of the open port, and what its device was then.
    struct OpenDevice {
        std::int16_t number;
        KeptDevice device;
    };

    // The wait after a loss, or after a refused reopen: for `device`.
    FailureLabelUpdate waitFor(std::optional<OpenDevice> device, bool anotherOneThere);

    SerialLink& link_;
    std::optional<OpenDevice> open_;
    std::optional<OpenDevice> waitingFor_;
    std::optional<LineClock::time_point> lastLook_;
    bool anotherDeviceTold_ = false;
    bool anotherDeviceNews_ = false;
    PortRowStyle style_;
    std::string caption_;
    PortLamp lamp_ = PortLamp::Black;
};

} // namespace compass
