#include "link/frame_intake.h"

#include <utility>

namespace compass {

IntakeSettings IntakeSettings::compass25() {
    IntakeSettings settings;
    settings.frameLength = 25;
    settings.resetCountWhenEmpty = true;
    settings.lampOnEveryRead = false;
    settings.reportWrongLength = true;
    settings.echoInIntake = false;
    return settings;
}

IntakeSettings IntakeSettings::compass20() {
    IntakeSettings settings;
    settings.frameLength = 20;
    settings.resetCountWhenEmpty = false;
    settings.lampOnEveryRead = true;
    settings.reportWrongLength = false;
    settings.echoInIntake = true;
    return settings;
}

FrameIntake::FrameIntake(IntakeSettings settings) : settings_(settings) {}

TickResult FrameIntake::tick(ByteSource& source) {
    TickResult result;
    if (source.available() < 1) {
        if (settings_.resetCountWhenEmpty) {
            lastCount_ = 0;
        }
        return result;
    }
    // Each query is a fresh reading: bytes that land between them count.
    if (source.available() != lastCount_) {
        lastCount_ = source.available();
        result.kind = TickResult::Kind::Filling;
        return result;
    }

    ByteBuffer bytes = source.takeAll();
    if (settings_.lampOnEveryRead) {
        result.lamp = lampState_ ? LampAction::SetTitleBar : LampAction::SetRed;
        lampState_ = !lampState_;
    }
    if (bytes.size() != static_cast<std::size_t>(settings_.frameLength)) {
        // The read is dropped whole; the stream is never searched for a frame start.
        result.kind = TickResult::Kind::WrongLength;
        if (settings_.reportWrongLength) {
            result.errorText = "数据接收错误";
        }
        return result;
    }

    result.kind = TickResult::Kind::Accepted;
    if (!settings_.lampOnEveryRead) {
        result.lamp = LampAction::Toggle;
    }
    if (settings_.echoInIntake) {
        result.echo = hexEcho(bytes);
    }
    result.frame = std::move(bytes);
    return result;
}

} // namespace compass
