#pragma once

#include "calibration_view/calibration_view.h"
#include "console_common/data_record_file.h"
#include "console_common/heading_dial.h"
#include "console_common/number_text.h"
#include "console_common/status_line.h"
#include "console_core/calibration_report.h"
#include "console_core/health_strip.h"
#include "console_core/reading_sink.h"
#include "link/baud_search.h"
#include "link/frame_intake.h"
#include "link/port_panel.h"
#include "link/serial_link.h"
#include "platform/io_status.h"
#include "platform/local_time.h"
#include "protocol/protocol_description.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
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
    std::uint64_t implausible = 0;    // frames shown whose reading no module sends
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
// line, the said-once notice of a record that cannot be written, the counts,
// the health strip and the revision the window repaints by. Every good frame
// and every rejected read goes out once through the console's reading stream
// to its sinks: the counts and the health strip here, the console's readouts
// and record of frames, and any view added with addSink. A console adds its
// frame handler, its commands and its files. Every handler runs on the window
// thread; once the console has exited, reads, ticks and the port row do
// nothing.
class ConsoleCore {
public:
    virtual ~ConsoleCore();
    ConsoleCore(const ConsoleCore&) = delete;
    ConsoleCore& operator=(const ConsoleCore&) = delete;

    // One finished read of the line: the intake's lamp and length test, and
    // the console's frame handler for an accepted read. A read without an
    // arrival time (a test's) arrives at the line clock's now.
    void takeRead(LineRead read);
    void takeRead(ByteBuffer read) { takeRead(LineRead{std::move(read), {}, {}, false}); }
    // Runs after every read the link hands over: the window draws then.
    void setAfterRead(std::function<void()> hook) { afterRead_ = std::move(hook); }
    void bannerTick(); // the banner's step; the window moves the banner itself then
    // The health strip's clock and the watch for a lost port's device; the
    // window calls it a few times a second.
    void clockTick();

    // A part that follows the readings; it must outlive the console or be
    // removed first.
    void addSink(ReadingSink& sink) { stream_.add(sink); }
    void removeSink(ReadingSink& sink) { stream_.remove(sink); }
    // A text for the health strip, shown until the next notice and as
    // `life` says.
    void showNotice(std::string text, NoticeTone tone = NoticeTone::Normal,
                    NoticeLife life = NoticeLife::UntilNext) {
        health_.showNotice(std::move(text), tone, life);
    }
    void endNotice(NoticeLife life) { health_.endNotice(life); }
    // The clock of the line (the line reader's), for the health strip and the
    // port watch; tests script it.
    void setLineClock(std::function<LineClock::time_point()> clock) {
        lineClock_ = std::move(clock);
    }

    // The port row.
    void portButton(); // "打开串口" / "关闭串口"
    void portNumberChanged(std::string_view text);
    void baudTextChanged(std::string_view text);
    void portLost();
    // "检测波特率", offered while the rate seems wrong: the search for the
    // module's rate, which reopens the port at each rate in turn; clicked
    // again (or the port button, a new port number or rate) it stops at the
    // rate it started from.
    void detectBaud();
    bool detectingBaud() const { return search_.running(); }
    // The rate the search found, for the window's baud list to show as a
    // choice in the list would; empty once the list said a rate again.
    std::optional<int> baudListChoice() const { return baudChoice_; }
    // Keeps the data-record file under its dated name at exit.
    void keepDataRecord();

    bool exited() const { return exitReport_.has_value(); }
    // How the exit went; empty before it.
    const std::optional<ExitReport>& exitReport() const { return exitReport_; }

    // What the window shows.
    const DialState& dial() const { return dial_; }
    const std::string& echo() const { return echo_; } // the last frame in hex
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
    // The protocol the console speaks.
    const ProtocolDescription& protocol() const { return protocol_; }
    const HealthStrip& health() const { return health_; }
    // While a lost port waits for its device to come back.
    bool waitingForPort() const { return panel_.waitingForDevice(); }
    // The number the port is open on; empty while it is closed.
    std::optional<std::int16_t> openPortNumber() const { return panel_.openNumber(); }
    // The calibration view's picture as PNG bytes, for the calibration
    // report; the window gives it. Without it the report has no picture.
    void setReportPicture(std::function<std::optional<std::string>()> picture) {
        reportPicture_ = std::move(picture);
    }
    // The field points of the calibrations; its window opens and closes it.
    CalibrationView& calibrationView() { return calibrationView_; }
    bool keepsDataRecord() const { return record_ && record_->keepDataRecord(); }
    // Where the run's data-record file is; empty without a drive-C folder.
    std::optional<std::filesystem::path> dataRecordPath() const;

    // Goes up whenever anything the window shows changes, so that the window
    // repaints only then.
    std::uint64_t revision() const { return revision_ + health_.revision(); }

protected:
    // `driveC` is the folder that stands in for C:\ (empty when there is
    // none: every record write then fails). The console hears of the line's
    // reads and of a lost device through the link's handlers.
    ConsoleCore(SerialLink& link, const ProtocolDescription& protocol,
                std::optional<std::filesystem::path> driveC, LocalTimeSource clock);

    // A frame, decoded or not (its checksum failed): the echo, the heading
    // on the dial, and the reading sent out to the sinks, or the rejection of
    // a bad one.
    void takeDecoded(const std::optional<DecodedFrame>& decoded,
                     std::span<const std::uint8_t> frame, LineClock::time_point arrival);
    // What the console shows for a frame whose checksum fails.
    virtual std::string_view checksumErrorText() const { return {}; }
    // One line of "标定报告.csv" and the view's picture: for a calibration
    // kind, with the view's points and fit; the module's status and figures
    // when they came. The strip says it was written (after `notice`, when
    // given), or why not, in red.
    void writeCalibrationReport(std::string_view kind, std::optional<int> status,
                                std::string figures, bool withView = true,
                                std::string_view notice = {});
    // The module's address for the report; none where the protocol has none.
    virtual std::optional<int> reportAddress() const { return std::nullopt; }
    // The status line on which a record that cannot be written is said.
    virtual StatusLine& recordNoticeLine() { return portLine_; }

    // The data-record file created, or its failure noted; whether it was created.
    bool startDataRecord();
    // Said once until a write succeeds again.
    void noteWrite(const IoStatus& status);
    // One line of the console's record of frames: counted and noted.
    void noteRecordLine(const IoStatus& written);
    // The record of frames as it stands, for the sinks.
    void noteRecordKept(const RecordNews& news) { stream_.recordWritten(news); }
    ReadingStream& readings() { return stream_; }
    LineClock::time_point lineNow() const { return lineClock_(); }
    // The reads stop coming; the console has exited with `report`.
    void finishExit(ExitReport report);
    void changed() { ++revision_; }

    SerialLink& link() { return link_; }
    // Where the console's commands go: the link, and every command that went
    // out whole to the sinks.
    PortWriter& commandPort() { return commandPort_; }
    const std::optional<std::filesystem::path>& driveC() const { return driveC_; }
    LocalDateTime now() const { return clock_(); }
    std::optional<DataRecordFile>& dataRecord() { return record_; }
    StatusLine& portStatusLine() { return portLine_; }
    ConsoleCounts& tally() { return counts_; }

private:
    // The counts of what the stream sends out.
    class Tally final : public ReadingSink {
    public:
        explicit Tally(ConsoleCounts& counts) : counts_(counts) {}
        void accepted(const AcceptedReading& r) override {
            ++counts_.accepted;
            if (!isPlausible(r.reading)) {
                ++counts_.implausible;
            }
        }
        void rejected(const RejectedRead& read) override {
            ++(read.kind == Rejection::Kind::Length ? counts_.wrongLength : counts_.checksumError);
        }

    private:
        ConsoleCounts& counts_;
    };

    // The calibration view's points: the field of every plausible frame,
    // from a calibration's start to its end.
    class CalibrationFeed final : public ReadingSink {
    public:
        explicit CalibrationFeed(CalibrationView& view) : view_(view) {}
        void accepted(const AcceptedReading& r) override {
            if (isPlausible(r.reading)) {
                view_.take(r.arrival, r.reading.fieldX, r.reading.fieldY, r.reading.fieldZ);
            }
        }
        void calibrationStarted(CalibrationKind kind) override {
            // A soft-iron calibration tumbles the module all round; a turning
            // one may leave the plane.
            view_.startCalibration(kind == CalibrationKind::SoftIron ? CalibrationShape::Sphere
                                   : kind == CalibrationKind::Turning
                                       ? CalibrationShape::CircleUntilTilted
                                       : CalibrationShape::Circle);
        }
        void calibrationEnded(CalibrationKind) override { view_.endCalibration(); }

    private:
        CalibrationView& view_;
    };

    // What the rate search hears: whether each read was a frame a module sends.
    class SearchFeed final : public ReadingSink {
    public:
        explicit SearchFeed(ConsoleCore& console) : console_(console) {}
        void accepted(const AcceptedReading& r) override {
            console_.heardForSearch(isPlausible(r.reading) ? ReadVerdict::PlausibleFrame
                                                           : ReadVerdict::Other,
                                    r.arrival);
        }
        void rejected(const RejectedRead& r) override {
            console_.heardForSearch(ReadVerdict::Other, r.arrival);
        }

    private:
        ConsoleCore& console_;
    };

    // The link's writer, telling the stream of every write that went out.
    class CommandPort final : public PortWriter {
    public:
        explicit CommandPort(ConsoleCore& core) : core_(core) {}
        bool write(const ByteBuffer& bytes) override;

    private:
        ConsoleCore& core_;
    };

    // A report line when a calibration's end button went out.
    class ReportFeed final : public ReadingSink {
    public:
        explicit ReportFeed(ConsoleCore& console) : console_(console) {}
        void calibrationEnded(CalibrationKind kind) override {
            console_.writeCalibrationReport(kind == CalibrationKind::HardIron   ? kReportHardIron
                                            : kind == CalibrationKind::SoftIron ? kReportSoftIron
                                                                                : kReportTurning,
                                            std::nullopt, {});
        }

    private:
        ConsoleCore& console_;
    };

    void applyPortUpdate(const FailureLabelUpdate& update);
    void showEcho(std::span<const std::uint8_t> frame);
    void tellPort(PortEvent event);
    void heardForSearch(ReadVerdict verdict, LineClock::time_point arrival);
    void applyBaudStep(const BaudStep& step);
    // Stops a search that runs, the line set back to the rate it started from.
    void stopBaudSearch();
    // Closed and opened again at `baud` on the same device; whether it is open.
    bool reopenAt(int baud);
    // The strip says once that another device took the port's name.
    void tellAnotherDevice(LineClock::time_point now);

    SerialLink& link_;
    const ProtocolDescription& protocol_;
    std::optional<std::filesystem::path> driveC_;
    LocalTimeSource clock_;
    FrameIntake intake_;
    PortPanel panel_;
    std::optional<DataRecordFile> record_;

    std::string portNumberText_ = "1";
    DialState dial_;
    std::string echo_;
    Banner banner_;
    StatusLine portLine_;
    ActivityLamp lamp_ = ActivityLamp::Red;

    ConsoleCounts counts_;
    Tally tally_{counts_};
    HealthStrip health_;
    CalibrationView calibrationView_;
    CalibrationFeed calibrationFeed_{calibrationView_};
    ReportFeed reportFeed_{*this};
    std::function<std::optional<std::string>()> reportPicture_;
    BaudSearch search_;
    SearchFeed searchFeed_{*this};
    std::optional<int> baudChoice_;
    ReadingStream stream_;
    CommandPort commandPort_{*this};
    std::function<LineClock::time_point()> lineClock_ = [] { return LineClock::now(); };
    bool recordFailureShown_ = false;
    std::optional<ExitReport> exitReport_;
    std::uint64_t revision_ = 0;
    std::function<void()> afterRead_;
};

} // namespace compass
