/*
 * Turns one read from the line into at most one frame, judged on its length alone, and tells the
 * caller what to do with the lamp and the error text.
 */
#include "link/frame_intake.h"

#include <utility>

namespace compass {

std::optional<Frame> acceptFrame(ByteBuffer read, std::size_t frameLength) {
    if (read.size() != frameLength) {
        // The read is dropped whole; the stream is never searched for a frame start.
        return std::nullopt;
    }
    return Frame(std::move(read));
}

FrameIntake::FrameIntake(IntakeSettings settings) : settings_(settings) {}

IntakeResult FrameIntake::take(ByteBuffer read) {
    IntakeResult result;
    // Done before the length check, so a read of the wrong length flips the lamp too.
    if (settings_.lampOnEveryRead) {
        result.lamp = lampState_ ? LampAction::SetTitleBar : LampAction::SetRed;
        lampState_ = !lampState_;
    }
    result.frame = acceptFrame(std::move(read), static_cast<std::size_t>(settings_.frameLength));
    if (!result.frame) {
        if (settings_.reportWrongLength) {
            result.errorText = "数据接收错误";
        }
        return result;
    }
    // Here a dropped read has already returned, so only an accepted frame toggles the lamp.
    if (!settings_.lampOnEveryRead) {
        result.lamp = LampAction::Toggle;
    }
    return result;
}

} // namespace compass
