#pragma once

#include "link/serial_link.h"

#include <optional>
#include <string>
#include <string_view>

namespace compass {

// The port lamp Shape3 of compass25.
enum class PortLamp { Black, Red, Off };

enum class PortPanelVariant {
    Compass25, // has the lamp; a successful click clears the failure label
    Compass20, // no lamp; the failure label keeps its text until another failure
};

// What a port event asks of the failure label (Label23 in compass25, Label22 in
// compass20); an empty optional leaves the label as it is.
struct FailureLabelUpdate {
    std::optional<std::string> text;
    std::optional<std::string> tooltip;
};

// The port row: button Command25, number box Text2, baud list Combo1 and, in
// compass25, the lamp. The caption and the lamp always tell the port's real
// state.
class PortPanel {
public:
    PortPanel(SerialLink& link, PortPanelVariant variant);

    FailureLabelUpdate click(std::string_view text2); // togglePort
    void text2Changed();
    void baudTextChanged(std::string_view comboText); // Change and Click of Combo1
    FailureLabelUpdate deviceLost();

    const std::string& caption() const { return caption_; } // "打开串口" / "关闭串口"
    PortLamp lamp() const { return lamp_; }

private:
    SerialLink& link_;
    PortPanelVariant variant_;
    std::string caption_;
    PortLamp lamp_ = PortLamp::Black;
};

} // namespace compass
