#pragma once

#include "compass25/calibration_watch.h"
#include "compass25/command_buttons.h"
#include "compass25/compensation_upload.h"
#include "compass25/frame_record_sink.h"
#include "compass25/telemetry_readouts_sink.h"
#include "console_core/console_core.h"
#include "protocol25/description.h"
#include "protocol25/telemetry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace compass {

// The range of the angle-compensation upload, as typed.
struct CompensationRange {
    std::string start = "-90";
    std::string finish = "90";
    std::string step = "5";
};

// The state and handlers of the compass25 window, without a display. The Qt
// window draws this state and forwards its ticks, clicks and text changes
// here, one at a time; the link hands it every finished read of the line on
// the same thread. Its record of frames is the frame record, written while
// recording is on. Its own sinks, in this order: the frame record, the
// calibration watch (the address, the factory sample, the calibration
// results) and the readouts.
class Console25 : public ConsoleCore {
public:
    // The readouts of the last good frame.
    struct Readouts {
        std::string tiltX, tiltY, temperature;
        std::string fieldX, fieldY, fieldZ;
    };
    // The soft-iron result: sample count and score.
    struct SoftIronFigures {
        std::string text = " ";
        bool visible = true;
    };
    // How the last "角度补偿" that chose a file ended: «已上传 26 个补偿系数»,
    // or "角度补偿未完成: " and why, an error. The revision counts the
    // outcomes, so that the same text twice is told twice; 0 before the first.
    struct UploadOutcome {
        std::string text;
        bool error = false;
        std::uint64_t revision = 0;
    };

    // `driveC` is the folder that stands in for C:\ (empty when there is
    // none: every record write then fails). `factory`, the factory capture
    // and upload, may be null: the factory buttons and frames then do
    // nothing. The console hears of the line's reads and of a lost device
    // through the link's handlers.
    Console25(SerialLink& link, std::optional<std::filesystem::path> driveC, LocalTimeSource clock,
              CompensationUpload* factory = nullptr);
    ~Console25() override;

    // The window's load: watch flags, the soft-iron figures, DeviceAddress
    // from the address text, the file names, the recording switch and the
    // data-record file.
    void start();

    // The per-frame sequence for one accepted 25-byte read, arrived at the
    // line clock's now.
    void handleFrame(std::span<const std::uint8_t, kTelemetryFrameLength> frame);

    // A button of the command table; a disabled one does nothing.
    void press(const CommandButton& button);
    void writeAddress();       // "写地址"
    void startRecording();     // "停止保存数据"
    void allowFactoryCal();    // "允许禁止"
    void chooseCaptureFile();  // "创建文件"
    void requestCapture();     // "记录数据"
    void uploadCompensation(); // "角度补偿"
    // "结  束": the exit sequence. The caller then ends the program.
    ExitReport exit();

    void addressTextChanged(std::string_view text);
    void compensationRangeChanged(const CompensationRange& range);

    // What the window shows.
    const Readouts& readouts() const { return readouts_; }
    // Calibration progress and results, record and capture failures. The
    // port line shows the solver's version text too.
    const std::string& calibrationLine() const { return calibrationLine_.text(); }
    const SoftIronFigures& softIronFigures() const { return softIronFigures_; }
    // "当前地址", the frame errors.
    const std::string& addressLine() const { return addressLine_; }
    // "禁止工厂标定" waits for "允许禁止".
    bool factoryCalDisableAllowed() const { return factoryCalDisableAllowed_; }
    const std::string& addressText() const { return addressText_; }
    const CompensationRange& compensationRange() const { return compensationRange_; }
    // «已记录 5 / 37 行  下一角度: -65»: the lines in the capture file against
    // those the range asks for, and the next line's angle.
    const std::string& captureProgress() const { return captureProgress_; }
    const UploadOutcome& uploadOutcome() const { return uploadOutcome_; }

    std::uint8_t deviceAddress() const { return deviceAddress_; }
    bool softIronWatch() const { return softIronWatch_; }
    bool hardIronWatch() const { return hardIronWatch_; }
    bool recordFrames() const { return frameRecord_.on(); }

private:
    friend class FrameRecordSink;
    friend class CalibrationWatch;
    friend class TelemetryReadoutsSink;

    std::optional<int> reportAddress() const override { return deviceAddress_; }
    std::string_view checksumErrorText() const override;
    StatusLine& recordNoticeLine() override { return calibrationLine_; }
    void applyAfterSend(AfterSend after);
    void resetCalibration();
    void resetSoftIronCalibration();
    void applyFactoryLabels(const FactoryLabels& labels);
    IoStatus appendToDriveC(std::string_view fileName, std::string_view line) const;
    void showCalibration(std::string_view text);
    void updateCaptureProgress();

    CompensationUpload* factory_;

    std::uint8_t deviceAddress_ = 1;
    bool softIronWatch_ = false;
    bool hardIronWatch_ = false;
    // The module's result of the calibration watched went into the report.
    bool resultReported_ = false;
    bool factoryCalDisableAllowed_ = false;

    std::string addressText_ = "1";
    CompensationRange compensationRange_;
    std::string captureProgress_;
    UploadOutcome uploadOutcome_;

    FrameRecordSink frameRecord_{*this};
    CalibrationWatch calibrationWatch_{*this};
    TelemetryReadoutsSink readoutsSink_{*this};

    Readouts readouts_;
    StatusLine calibrationLine_;
    SoftIronFigures softIronFigures_;
    std::string addressLine_;
};

} // namespace compass
