#pragma once

#include "calibration_view/calibration_view.h"
#include "console_common/data_record_file.h"
#include "console_common/heading_dial.h"
#include "console_common/io_status.h"
#include "console_common/local_time.h"
#include "console_common/number_text.h"
#include "console_common/status_line.h"
#include "link/frame_intake.h"
#include "link/port_panel.h"
#include "link/serial_link.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

// The activity lamp: red by design, or the active title-bar colour.
enum class ActivityLamp { Red, TitleBar };

// What a console has taken in and written since start, for the soak and the
// fault tests; the window shows none of it.
struct ConsoleCounts {
    std::uint64_t reads = 0;          // every read the line handed over
    std::uint64_t accepted = 0;       // frames shown
    std::uint64_t wrongLength = 0;    // reads not of the frame length
    std::uint64_t checksumError = 0;  // frames of the right length that failed their checksum
    std::uint64_t recordLines = 0;    // lines written to the console's record of frames
    std::uint64_t recordFailures = 0; // lines of that record that could not be written
};

// How the exit went; the program ends either way. `archive`: the data-record
// file kept or deleted; `factoryRecord`: the closing line of a factory record,
// where the console keeps one.
struct ExitReport {
    IoStatus archive = IoStatus::success();
    IoStatus factoryRecord = IoStatus::success();
};

// What both consoles are made of: the intake hand-off, the port row, the
// data-record file, the dial and banner, the activity lamp, the port status
// line, the said-once notice of a record that cannot be written, the counts
// and the revision the window repaints by. A console adds its frame handler,
// its commands and its files. Every handler runs on the window thread; once
// the console has exited, reads, ticks and the port row do nothing.
class ConsoleCore {
public:
    virtual ~ConsoleCore();
    ConsoleCore(const ConsoleCore&) = delete;
    ConsoleCore& operator=(const ConsoleCore&) = delete;

    // One finished read of the line: the intake's lamp and length test, and
    // the console's frame handler for an accepted read.
    void takeRead(ByteBuffer read);
    // Runs after every read the link hands over: the window draws then.
    void setAfterRead(std::function<void()> hook) { afterRead_ = std::move(hook); }
    void bannerTick(); // the banner's step; the window moves the banner itself then

    // The port row.
    void portButton(); // "打开串口" / "关闭串口"
    void portNumberChanged(std::string_view text);
    void baudTextChanged(std::string_view text);
    void portLost();
    // Keeps the data-record file under its dated name at exit.
    void keepDataRecord();

    bool exited() const { return exitReport_.has_value(); }
    // How the exit went; empty before it.
    const std::optional<ExitReport>& exitReport() const { return exitReport_; }

    // What the window shows.
    const DialState& dial() const { return dial_; }
    const Banner& banner() const { return banner_; }
    ActivityLamp lamp() const { return lamp_; }
    // Port failures, with the explanation.
    const std::string& portLine() const { return portLine_.text(); }
    const std::string& portLineTooltip() const { return portLine_.tooltip(); }
    PortLamp portLamp() const { return panel_.lamp(); }
    const std::string& portCaption() const { return panel_.caption(); }
    const std::string& portNumberText() const { return portNumberText_; }
    // The device the typed port number names now.
    std::string portNumberTooltip() const { return panel_.portNumberTooltip(portNumberText_); }

    const ConsoleCounts& counts() const { return counts_; }
    // The field points of the calibrations; its window opens and closes it.
    CalibrationView& calibrationView() { return calibrationView_; }
    bool keepsDataRecord() const { return record_ && record_->keepDataRecord(); }
    // Where the run's data-record file is; empty without a drive-C folder.
    std::optional<std::filesystem::path> dataRecordPath() const;

    // Goes up whenever anything the window shows changes, so that the window
    // repaints only then.
    std::uint64_t revision() const { return revision_; }

protected:
    struct Variant {
        IntakeSettings intake;
        PortPanelVariant port;
        DialVariant dial;
    };
    // `driveC` is the folder that stands in for C:\ (empty when there is
    // none: every record write then fails). The console hears of the line's
    // reads and of a lost device through the link's handlers.
    ConsoleCore(SerialLink& link, Variant variant, std::optional<std::filesystem::path> driveC,
                LocalTimeSource clock);

    // An accepted read, exactly one frame of the intake's settings long; the
    // console counts it as accepted or as a checksum error.
    virtual void takeFrame(IntakeResult& accepted) = 0;
    // A read of the wrong length, with the intake's text for it (if any).
    virtual void showWrongLength(const std::string& /*errorText*/) {}
    // The status line on which a record that cannot be written is said.
    virtual StatusLine& recordNoticeLine() { return portLine_; }

    // The data-record file created, or its failure noted.
    void startDataRecord();
    // Said once until a write succeeds again.
    void noteWrite(const IoStatus& status);
    // One line of the console's record of frames: counted and noted.
    void noteRecordLine(const IoStatus& written);
    // The reads stop coming; the console has exited with `report`.
    void finishExit(ExitReport report);
    void changed() { ++revision_; }
    // The temperature and field readouts of a decoded frame, and its heading
    // on the dial; the tilts are the console's own.
    template <typename Readouts, typename Reading>
    void showReading(Readouts& readouts, const Reading& reading) {
        readouts.temperature = formatPlain(reading.temperature);
        readouts.fieldX = format0_0000(reading.fieldX);
        readouts.fieldY = format0_0000(reading.fieldY);
        readouts.fieldZ = format0_0000(reading.fieldZ);
        showHeading(dial_, dialVariant_, reading.headingTenths, reading.heading);
    }

    // When the bytes of the read being handled arrived. Reading sink: the
    // calibration view takes it with the reading.
    LineClock::time_point readArrival() const { return readArrival_; }
    SerialLink& link() { return link_; }
    const std::optional<std::filesystem::path>& driveC() const { return driveC_; }
    LocalDateTime now() const { return clock_(); }
    std::optional<DataRecordFile>& dataRecord() { return record_; }
    StatusLine& portStatusLine() { return portLine_; }
    ConsoleCounts& tally() { return counts_; }

private:
    void applyPortUpdate(const FailureLabelUpdate& update);

    SerialLink& link_;
    std::size_t frameLength_;
    std::optional<std::filesystem::path> driveC_;
    LocalTimeSource clock_;
    FrameIntake intake_;
    PortPanel panel_;
    std::optional<DataRecordFile> record_;

    std::string portNumberText_ = "1";
    DialVariant dialVariant_;
    DialState dial_;
    Banner banner_;
    StatusLine portLine_;
    ActivityLamp lamp_ = ActivityLamp::Red;

    ConsoleCounts counts_;
    LineClock::time_point readArrival_{};
    CalibrationView calibrationView_;
    bool recordFailureShown_ = false;
    std::optional<ExitReport> exitReport_;
    std::uint64_t revision_ = 0;
    std::function<void()> afterRead_;
};

} // namespace compass
