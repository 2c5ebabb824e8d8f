#pragma once

#include "console_common/bytes.h"
#include "link/byte_source.h"

#include <cstdint>
#include <string>

namespace compass {

// The per-program settings of the intake.
struct IntakeSettings {
    int frameLength = 25;
    bool resetCountWhenEmpty = true; // compass25 resets lastCount on an empty buffer
    bool lampOnEveryRead = false;    // compass20 colours the lamp from lampState on every read
    bool reportWrongLength = true;   // compass25 shows "数据接收错误"
    bool echoInIntake = false;       // compass20 writes the hex echo itself

    static IntakeSettings compass25();
    static IntakeSettings compass20();
};

// What one tick asks of the activity lamp.
enum class LampAction {
    None,
    Toggle,      // compass25: from the lamp's present colour
    SetRed,      // compass20: from lampState
    SetTitleBar, // compass20: from lampState
};

struct TickResult {
    enum class Kind { Idle, Filling, WrongLength, Accepted };
    Kind kind = Kind::Idle;
    LampAction lamp = LampAction::None;
    std::string errorText; // "数据接收错误" where the settings report it
    std::string echo;      // the hex echo where the intake writes it
    ByteBuffer frame;      // the accepted bytes, exactly frameLength of them
};

// Cuts the byte stream into frames by the settle rule: a buffer whose count
// two polls agree on is taken whole and accepted only at the frame length.
class FrameIntake {
public:
    explicit FrameIntake(IntakeSettings settings);

    TickResult tick(ByteSource& source);

    std::int16_t lastCount() const { return lastCount_; }
    bool lampState() const { return lampState_; }
    const IntakeSettings& settings() const { return settings_; }

private:
    IntakeSettings settings_;
    std::int16_t lastCount_ = 0;
    bool lampState_ = false;
};

} // namespace compass
