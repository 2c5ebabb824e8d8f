#include "link/port_panel.h"

#include "console_common/number_parse.h"

#include <string>
#include <utility>

namespace compass {

namespace {

std::optional<std::int16_t> portNumberOf(std::string_view portNumber) {
    return narrowToInt16(parseNumber(portNumber));
}

std::string accessDeniedTooltip(const std::string& group) {
    std::string text = "当前用户无权打开这个串口设备。请把用户加入设备所属的用户组";
    if (!group.empty()) {
        text += " " + group + " ";
    }
    text += "，重新登录后再试。";
    return text;
}

// The label update for a failed open; an unnamed failure leaves the label alone.
FailureLabelUpdate failureUpdate(const OpenResult& result) {
    switch (result.failure) {
    case PortFailure::NotFound:
        return {std::string(port_texts::kNotFound), std::string()};
    case PortFailure::InUse:
        return {std::string(port_texts::kInUse), std::string()};
    case PortFailure::AccessDenied:
        return {std::string(port_texts::kAccessDenied), accessDeniedTooltip(result.deviceGroup)};
    case PortFailure::None:
    case PortFailure::AnotherDevice:
    case PortFailure::Other:
        break;
    }
    return {};
}

} // namespace

PortPanel::PortPanel(SerialLink& link, PortRowStyle style)
    : link_(link), style_(style), caption_(port_texts::kOpen) {}

FailureLabelUpdate PortPanel::click(std::string_view portNumber) {
    waitingFor_.reset();
    const bool showsOpen = caption_ == port_texts::kClose;
    if (link_.isOpen() && showsOpen) {
        link_.close();
        open_.reset();
        caption_ = port_texts::kOpen;
        lamp_ = PortLamp::Off;
        if (style_.clickClearsFailure) {
            return {std::string(), std::string()};
        }
        return {};
    }
    // Closed, or open on a number that the box no longer shows: the click
    // moves the port to the number now in the box.
    if (link_.isOpen()) {
        link_.close();
    }
    return openOn(portNumber);
}

FailureLabelUpdate PortPanel::openOn(std::string_view portNumber) {
    OpenResult result{PortFailure::Other, {}};
    const auto number = portNumberOf(portNumber);
    if (number) {
        result = link_.open(*number);
    }
    if (result.ok()) {
        return opened(*number);
    }
    open_.reset();
    caption_ = port_texts::kOpen;
    lamp_ = PortLamp::Off;
    return failureUpdate(result);
}

FailureLabelUpdate PortPanel::opened(std::int16_t number) {
    // Taken now: once the device is gone, so is what tells it apart.
    open_ = OpenDevice{number, link_.openedDevice().value_or(KeptDevice{})};
    caption_ = port_texts::kClose;
    lamp_ = PortLamp::Red;
    if (style_.clickClearsFailure) {
        return {std::string(), std::string()};
    }
    return {};
}

void PortPanel::portNumberChanged() {
    // The box names another port now: the lost one is not looked for.
    waitingFor_.reset();
    caption_ = port_texts::kOpen;
    if (lamp_ != PortLamp::Black) {
        lamp_ = PortLamp::Off;
    }
}

void PortPanel::baudTextChanged(std::string_view listText) {
    // Compared as text: case and spaces count, and a partly typed rate is no rate.
    for (const int rate : kBaudRates) {
        if (listText == std::to_string(rate)) {
            link_.setSettings(LineSettings{rate, 'N', 8, LineSettings::StopBits::One});
            return;
        }
    }
}

FailureLabelUpdate PortPanel::deviceLost() {
    return waitFor(std::move(open_), false);
}

FailureLabelUpdate PortPanel::waitFor(std::optional<OpenDevice> device, bool anotherOneThere) {
    waitingFor_ = std::move(device);
    open_.reset();
    lastLook_.reset();
    anotherDeviceTold_ = anotherOneThere;
    anotherDeviceNews_ = anotherOneThere;
    caption_ = port_texts::kOpen;
    lamp_ = PortLamp::Off;
    return {std::string(port_texts::kNotFound), std::string()};
}

FailureLabelUpdate PortPanel::reopenAt(const LineSettings& settings) {
    if (!open_ || !link_.isOpen()) {
        link_.setSettings(settings);
        return {};
    }
    OpenDevice device = std::move(*open_);
    link_.close();
    link_.setSettings(settings);
    const OpenResult result = link_.reopen(device.number, device.device);
    if (result.ok()) {
        return opened(device.number);
    }
    if (result.failure == PortFailure::NotFound || result.failure == PortFailure::AnotherDevice) {
        return waitFor(std::move(device), result.failure == PortFailure::AnotherDevice);
    }
    open_.reset();
    caption_ = port_texts::kOpen;
    lamp_ = PortLamp::Off;
    return failureUpdate(result);
}

std::optional<FailureLabelUpdate> PortPanel::watchLostDevice(LineClock::time_point now) {
    if (!waitingFor_) {
        return std::nullopt;
    }
    // The first look waits a period too: a device that went away is seldom
    // back at once, and one that flickers is better opened once it settled.
    if (!lastLook_) {
        lastLook_ = now;
        return std::nullopt;
    }
    if (now - *lastLook_ < kLookEvery) {
        return std::nullopt;
    }
    lastLook_ = now;
    if (link_.isOpen()) {
        return std::nullopt;
    }
    const OpenResult result = link_.reopen(waitingFor_->number, waitingFor_->device);
    if (result.failure == PortFailure::AnotherDevice && !anotherDeviceTold_) {
        anotherDeviceTold_ = true;
        anotherDeviceNews_ = true;
    }
    if (!result.ok()) {
        return std::nullopt; // away, another's, or not ready yet: the next look tries again
    }
    const std::int16_t number = waitingFor_->number;
    waitingFor_.reset();
    return opened(number);
}

bool PortPanel::takeAnotherDeviceNews() {
    return std::exchange(anotherDeviceNews_, false);
}

std::string PortPanel::portNumberTooltip(std::string_view portNumber) const {
    const auto number = portNumberOf(portNumber);
    if (!number) {
        return "串口号超出范围";
    }
    const std::string device = link_.deviceName(*number);
    std::string text = "串口 " + std::to_string(*number) + "：";
    text += device.empty() ? "没有对应的设备" : device;
    return text;
}

} // namespace compass
