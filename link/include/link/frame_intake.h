#pragma once

#include "console_common/bytes.h"

#include <string>

namespace compass {

// The per-program settings of the intake.
struct IntakeSettings {
    int frameLength = 25;
    bool lampOnEveryRead = false;  // compass20 colours the lamp from lampState on every read
    bool reportWrongLength = true; // compass25 shows "数据接收错误"
    bool echoInIntake = false;     // compass20 writes the hex echo itself

    static IntakeSettings compass25();
    static IntakeSettings compass20();
};

// What one read asks of the activity lamp.
enum class LampAction {
    None,
    Toggle,      // compass25: from the lamp's present colour
    SetRed,      // compass20: from lampState
    SetTitleBar, // compass20: from lampState
};

struct IntakeResult {
    enum class Kind { WrongLength, Accepted };
    Kind kind = Kind::WrongLength;
    LampAction lamp = LampAction::None;
    std::string errorText; // "数据接收错误" where the settings report it
    std::string echo;      // the hex echo where the intake writes it
    ByteBuffer frame;      // the accepted bytes, exactly frameLength of them
};

// Judges each finished read of the line (see ReadSettler for where a read
// ends): a read is accepted only at the frame length, and the lamp, the error
// text and the echo follow the program's settings.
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
