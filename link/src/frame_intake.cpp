#include "link/frame_intake.h"

#include <utility>

namespace compass {

IntakeSettings IntakeSettings::compass25() {
    IntakeSettings settings;
    settings.frameLength = 25;
    settings.lampOnEveryRead = false;
    settings.reportWrongLength = true;
    settings.echoInIntake = false;
    return settings;
}

IntakeSettings IntakeSettings::compass20() {
    IntakeSettings settings;
    settings.frameLength = 20;
    settings.lampOnEveryRead = true;
    settings.reportWrongLength = false;
    settings.echoInIntake = true;
    return settings;
}

FrameIntake::FrameIntake(IntakeSettings settings) : settings_(settings) {}

IntakeResult FrameIntake::take(ByteBuffer read) {
    IntakeResult result;
    if (settings_.lampOnEveryRead) {
        result.lamp = lampState_ ? LampAction::SetTitleBar : LampAction::SetRed;
        lampState_ = !lampState_;
    }
    if (read.size() != static_cast<std::size_t>(settings_.frameLength)) {
        // The read is dropped whole; the stream is never searched for a frame start.
        result.kind = IntakeResult::Kind::WrongLength;
        if (settings_.reportWrongLength) {
            result.errorText = "数据接收错误";
        }
        return result;
    }

    result.kind = IntakeResult::Kind::Accepted;
    if (!settings_.lampOnEveryRead) {
        result.lamp = LampAction::Toggle;
    }
    if (settings_.echoInIntake) {
        result.echo = hexEcho(read);
    }
    result.frame = std::move(read);
    return result;
}

} // namespace compass
