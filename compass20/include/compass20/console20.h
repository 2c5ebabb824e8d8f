#pragma once

#include "compass20/command_buttons.h"
#include "compass20/console20_texts.h"
#include "compass20/legacy_log_sink.h"
#include "compass20/legacy_readouts_sink.h"
#include "console_core/console_core.h"
#include "protocol20/legacy_description.h"
#include "protocol20/legacy_protocol.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace compass {

// Where the console keeps its files: the stand-in for drive C: and its
// "Program Files" folder. An empty one cannot be used.
struct Console20Folders {
    std::optional<std::filesystem::path> driveC;
    std::optional<std::filesystem::path> programFiles;
};

// The state and handlers of the compass20 window, without a display. The Qt
// window draws this state and forwards its ticks, clicks and text changes
// here, one at a time; the link hands it every finished read of the line on
// the same thread. Its record of frames is the log in the data-record file;
// a read of the wrong length is dropped without a word. Its own sinks, in
// this order: the readouts and the log.
class Console20 : public ConsoleCore {
public:
    // The readouts of the last frame.
    struct Readouts {
        std::string tiltR, tiltP, temperature;
        std::string fieldX, fieldY, fieldZ;
    };

    Console20(SerialLink& link, Console20Folders folders, LocalTimeSource clock);
    ~Console20() override;

    // Start-up: the caption file, the data-record file, the counter. Runs once,
    // before the first read.
    void start();

    // The handler of every accepted 20-byte read, after the echo; arrived at
    // the line clock's now.
    void handleFrame(std::span<const std::uint8_t, kLegacyFrameLength> frame);

    // The command buttons. A disabled button sends nothing.
    void press(const LegacyButton& button);
    // Whether the byte went out.
    bool sendLegacyCommand(CommandCode code);

    // "结束" and every closing of the window: archive or delete the
    // data-record file and release the port. Runs once; later calls give the
    // same report, and reads, ticks and clicks do nothing.
    ExitReport exit();

    // What the window shows. The port line also says when a log line could
    // not be written.
    const std::string& caption() const { return caption_; }
    const Readouts& readouts() const { return readouts_; }

    std::int16_t frameCounter() const { return logSink_.counter(); }

private:
    friend class LegacyLogSink;
    friend class LegacyReadoutsSink;

    void loadCaption();

    std::optional<std::filesystem::path> programFiles_;
    std::string caption_{console20_text::kDesignCaption};
    Readouts readouts_;
    LegacyReadoutsSink readoutsSink_{*this};
    LegacyLogSink logSink_{*this};
};

} // namespace compass
