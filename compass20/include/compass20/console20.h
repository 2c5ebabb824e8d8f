#pragma once

#include "compass20/command_buttons.h"
#include "compass20/console20_texts.h"
#include "compass20/legacy_protocol.h"
#include "console_common/data_record_file.h"
#include "console_common/heading_dial.h"
#include "console_common/io_status.h"
#include "console_common/local_time.h"
#include "console_common/status_line.h"
#include "link/frame_intake.h"
#include "link/port_panel.h"
#include "link/serial_link.h"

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

// The activity lamp: red by design, or the active title-bar colour.
enum class ActivityLamp { Red, TitleBar };

// The log line of one frame: pieces 1 to 16, without the line end.
std::string legacyLogLine(std::int16_t frameCounter, const DialState& dial, std::string_view tiltR,
                          std::string_view tiltP, std::string_view temperature);

// What the console has taken in and written since start, for the soak and the
// fault tests; the window shows none of it.
struct Console20Counts {
    std::uint64_t reads = 0;       // every read the line handed over
    std::uint64_t accepted = 0;    // reads of exactly 20 bytes
    std::uint64_t wrongLength = 0; // reads dropped without a word
    std::uint64_t logLines = 0;    // log lines written
    std::uint64_t logFailures = 0; // log lines that could not be written
};

// The state and handlers of the compass20 window, without a display. The Qt
// window draws this state and forwards its ticks, clicks and text changes
// here, one at a time; the link hands it every finished read of the line on
// the same thread.
class Console20 {
public:
    // The readouts of the last frame.
    struct Readouts {
        std::string tiltR, tiltP, temperature;
        std::string fieldX, fieldY, fieldZ;
        std::string echo; // the frame in hex
    };

    Console20(SerialLink& link, Console20Folders folders);
    ~Console20();
    Console20(const Console20&) = delete;
    Console20& operator=(const Console20&) = delete;

    // Start-up: the caption file, the data-record file, the counter. Runs once,
    // before the first read.
    void start(const LocalDateTime& now);

    // One finished read of the line: the intake's lamp and length test, and
    // the frame handler for an accepted read.
    void takeRead(ByteBuffer read);
    // Runs after every read the link hands over: the window draws then.
    void setAfterRead(std::function<void()> hook) { afterRead_ = std::move(hook); }
    void bannerTick(); // the banner's step

    // The handler of every accepted 20-byte read, after the echo.
    void showLegacyFrame(std::span<const std::uint8_t, kLegacyFrameLength> frame);

    // The command buttons. A disabled button sends nothing.
    void press(const LegacyButton& button);
    void sendLegacyCommand(CommandCode code);

    void saveFile(); // "保存文件"

    // "结束" and every closing of the window: archive or delete the
    // data-record file and release the port. Runs once; later calls, reads,
    // ticks and clicks do nothing.
    IoStatus exit();
    bool exited() const { return exited_; }
    // How the exit went.
    const IoStatus& exitStatus() const { return exitStatus_; }

    // The port row.
    void portButton(); // "打开串口" / "关闭串口"
    void portNumberChanged(std::string_view text);
    void baudTextChanged(std::string_view text);

    // What the window shows.
    const std::string& caption() const { return caption_; }
    const DialState& dial() const { return dial_; }
    const Banner& banner() const { return banner_; }
    const Readouts& readouts() const { return readouts_; }
    // The status line of the port row: port failures and failed log lines,
    // with the explanation.
    const std::string& portLine() const { return portLine_.text(); }
    const std::string& portLineTooltip() const { return portLine_.tooltip(); }
    ActivityLamp lamp() const { return lamp_; }
    const std::string& portCaption() const { return panel_.caption(); }
    const std::string& portNumberText() const { return portNumberText_; }
    // The device the typed port number names now.
    std::string portNumberTooltip() const { return panel_.text2Tooltip(portNumberText_); }

    std::int16_t frameCounter() const { return frameCounter_; }
    const Console20Counts& counts() const { return counts_; }
    bool keepDataRecord() const { return record_ && record_->keepDataRecord(); }
    // Empty when there is no drive-C folder.
    std::optional<std::filesystem::path> dataRecordPath() const;

    // Goes up by one whenever anything the window shows changes, so that the
    // window repaints only then.
    std::uint64_t revision() const { return revision_; }

private:
    void loadCaption();
    void writeLogLine();
    void noteWrite(const IoStatus& status);
    void applyPortUpdate(const FailureLabelUpdate& update);
    void changed() { ++revision_; }

    SerialLink& link_;
    Console20Folders folders_;
    FrameIntake intake_;
    PortPanel panel_;
    std::optional<DataRecordFile> record_;

    std::string caption_{console20_text::kDesignCaption};
    std::string portNumberText_ = "1";
    DialState dial_;
    Banner banner_;
    Readouts readouts_;
    StatusLine portLine_;
    ActivityLamp lamp_ = ActivityLamp::Red;

    std::int16_t frameCounter_ = 1;
    Console20Counts counts_;
    bool recordFailureShown_ = false;
    bool exited_ = false;
    IoStatus exitStatus_ = IoStatus::success();
    std::uint64_t revision_ = 0;
    std::function<void()> afterRead_;
};

} // namespace compass
