#pragma once

#include "console_common/bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace compass {

// What a protocol asks of the intake.
struct IntakeSettings {
    int frameLength = 25;
    bool lampOnEveryRead = false;  // the lamp follows lampState on every read, not only on frames
    bool reportWrongLength = true; // a read of the wrong length shows "数据接收错误"
    // The hex echo is shown as soon as a frame is accepted here, before its
    // decode; otherwise only for a frame that decodes.
    bool echoInIntake = false;
};

// A read exactly one frame long. Only acceptFrame makes one, so whoever holds
// a Frame needs no second look at its length.
class Frame {
public:
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    explicit Frame(ByteBuffer bytes) : bytes_(std::move(bytes)) {}
    friend std::optional<Frame> acceptFrame(ByteBuffer read, std::size_t frameLength);

    ByteBuffer bytes_;
};

// The one length test of a read; a read of any other length is no frame.
std::optional<Frame> acceptFrame(ByteBuffer read, std::size_t frameLength);

// What one read asks of the activity lamp.
enum class LampAction {
    None,
    Toggle,      // from the lamp's present colour
    SetRed,      // from lampState
    SetTitleBar, // from lampState
};

struct IntakeResult {
    LampAction lamp = LampAction::None;
    std::string errorText;      // "数据接收错误" where the settings report it
    std::optional<Frame> frame; // empty for a read of the wrong length
};

// Judges each finished read of the line (see ReadSettler for where a read
// ends): a read is accepted only at the frame length, and the lamp and the
// error text follow the protocol's settings.
class FrameIntake {
public:
    explicit FrameIntake(IntakeSettings settings);

    IntakeResult take(ByteBuffer read);

    bool lampState() const { return lampState_; }
    const IntakeSettings& settings() const { return settings_; }

private:
    IntakeSettings settings_;
    bool lampState_ = false;
};

} // namespace compass
