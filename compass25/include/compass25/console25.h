#pragma once

#include "compass25/command_buttons.h"
#include "compass25/compensation_upload.h"
#include "console_common/data_record_file.h"
#include "console_common/heading_dial.h"
#include "console_common/io_status.h"
#include "console_common/local_time.h"
#include "console_common/status_line.h"
#include "link/frame_intake.h"
#include "link/port_panel.h"
#include "link/serial_link.h"
#include "protocol25/telemetry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace compass {

// How the last exit through "结  束" went; the program ends either way.
struct ExitReport {
    IoStatus factoryRecord = IoStatus::success();
    IoStatus archive = IoStatus::success(); // the last attempt of archiveOrDelete
};

// Counts of what the intake and the record did, for the soak bench.
struct Console25Counts {
    std::uint64_t accepted = 0;      // frames with a good checksum
    std::uint64_t wrongLength = 0;   // "数据接收错误"
    std::uint64_t checksumError = 0; // "数据校验错误"
    std::uint64_t recordLines = 0;   // lines written to the frame record
    std::uint64_t recordFailures = 0;
};

// The range of the angle-compensation upload, as typed.
struct CompensationRange {
    std::string start = "-90";
    std::string finish = "90";
    std::string step = "5";
};

// The state and handlers of the compass25 window, without a display. The Qt
// window draws this state and forwards its ticks, clicks and text changes
// here, one at a time; the link hands it every finished read of the line on
// the same thread.
class Console25 {
public:
    // The readouts of the last good frame.
    struct Readouts {
        std::string tiltX, tiltY, temperature;
        std::string fieldX, fieldY, fieldZ;
        std::string echo; // the frame in hex
    };
    // The soft-iron result: sample count and score.
    struct SoftIronFigures {
        std::string text = " ";
        bool visible = true;
    };

    // `driveC` is the folder that stands in for C:\ (empty when there is
    // none: every record write then fails). `factory`, the factory capture
    // and upload, may be null: the factory buttons and frames then do
    // nothing. The console hears of the line's reads and of a lost device
    // through the link's handlers.
    Console25(SerialLink& link, std::optional<std::filesystem::path> driveC, LocalTimeSource clock,
              CompensationUpload* factory = nullptr);
    ~Console25();
    Console25(const Console25&) = delete;
    Console25& operator=(const Console25&) = delete;

    // The window's load: watch flags, the soft-iron figures, DeviceAddress
    // from the address text, the file names, the recording switch and the
    // data-record file.
    void start();

    // One finished read of the line: the intake's length test, the lamp, and
    // the per-frame sequence for an accepted frame.
    void takeRead(ByteBuffer read);
    // Runs after every read the link hands over: the window draws then.
    void setAfterRead(std::function<void()> hook) { afterRead_ = std::move(hook); }
    void bannerTick(); // the banner's step

    // The per-frame sequence for one accepted 25-byte read.
    void handleFrame(std::span<const std::uint8_t, kTelemetryFrameLength> frame);

    // A button of the command table; a disabled one does nothing.
    void press(const CommandButton& button);
    void writeAddress();       // "写地址"
    void portButton();         // "打开串口" / "关闭串口"
    void keepDataRecord();     // "开始保存数据"
    void startRecording();     // "停止保存数据"
    void allowFactoryCal();    // "允许禁止"
    void chooseCaptureFile();  // "创建文件"
    void requestCapture();     // "记录数据"
    void uploadCompensation(); // "角度补偿"
    // "结  束": the exit sequence. The caller then ends the program.
    ExitReport exit();
    bool exited() const { return exitReport_.has_value(); }
    // How the exit went; empty before it.
    const std::optional<ExitReport>& exitReport() const { return exitReport_; }

    void portNumberChanged(std::string_view text);
    void addressTextChanged(std::string_view text);
    void baudTextChanged(std::string_view text);
    void compensationRangeChanged(const CompensationRange& range);
    void portLost();

    // What the window shows.
    const DialState& dial() const { return dial_; }
    const Banner& banner() const { return banner_; }
    const Readouts& readouts() const { return readouts_; }
    // Calibration progress and results, record and capture failures.
    const std::string& calibrationLine() const { return calibrationLine_.text(); }
    // Port failures and the solver's version text, with the explanation.
    const std::string& portLine() const { return portLine_.text(); }
    const std::string& portLineTooltip() const { return portLine_.tooltip(); }
    const SoftIronFigures& softIronFigures() const { return softIronFigures_; }
    // "当前地址", the frame errors.
    const std::string& addressLine() const { return addressLine_; }
    bool activityLampRed() const { return activityLampRed_; }
    PortLamp portLamp() const { return panel_.lamp(); }
    const std::string& portCaption() const { return panel_.caption(); }
    const std::string& portNumberText() const { return portNumberText_; }
    // The device the typed port number names now.
    std::string portNumberTooltip() const { return panel_.text2Tooltip(portNumberText_); }
    // "禁止工厂标定" waits for "允许禁止".
    bool factoryCalDisableAllowed() const { return factoryCalDisableAllowed_; }
    const std::string& addressText() const { return addressText_; }
    const CompensationRange& compensationRange() const { return compensationRange_; }

    std::uint8_t deviceAddress() const { return deviceAddress_; }
    bool softIronWatch() const { return softIronWatch_; }
    bool hardIronWatch() const { return hardIronWatch_; }
    bool recordFrames() const { return recordFrames_; }
    const Console25Counts& counts() const { return counts_; }

    // Goes up whenever anything the window shows changes, so that the window
    // repaints only then.
    std::uint64_t revision() const { return revision_; }

private:
    void recordFrame();
    void applyAfterSend(AfterSend after);
    void resetA();
    void resetB();
    void applyPortUpdate(const FailureLabelUpdate& update);
    void applyFactoryLabels(const FactoryLabels& labels);
    void noteWrite(const IoStatus& status);
    IoStatus appendToDriveC(std::string_view fileName, std::string_view line) const;
    void showCalibration(std::string_view text);
    void changed() { ++revision_; }

    SerialLink& link_;
    std::optional<std::filesystem::path> driveC_;
    LocalTimeSource clock_;
    CompensationUpload* factory_;
    FrameIntake intake_;
    PortPanel panel_;
    std::optional<DataRecordFile> record_;

    std::uint8_t deviceAddress_ = 1;
    bool softIronWatch_ = false;
    bool hardIronWatch_ = false;
    bool recordFrames_ = false;
    bool recordFailureShown_ = false;
    bool factoryCalDisableAllowed_ = false;

    std::string portNumberText_ = "1";
    std::string addressText_ = "1";
    CompensationRange compensationRange_;

    DialState dial_;
    Banner banner_;
    Readouts readouts_;
    StatusLine calibrationLine_;
    StatusLine portLine_;
    SoftIronFigures softIronFigures_;
    std::string addressLine_;
    bool activityLampRed_ = true;

    Console25Counts counts_;
    std::optional<ExitReport> exitReport_;
    std::uint64_t revision_ = 0;
    std::function<void()> afterRead_;
};

} // namespace compass
