#pragma once

#include "compass25/command_buttons.h"
#include "compass25/factory_hook.h"
#include "console_common/data_record_file.h"
#include "console_common/heading_dial.h"
#include "console_common/io_status.h"
#include "console_common/local_time.h"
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

// The state and handlers of the compass25 window Form1, without a display.
// The Qt window draws this state and forwards its ticks, clicks and text
// changes here, one at a time.
class Console25 {
public:
    // `driveC` is the folder that stands in for C:\ (empty when there is
    // none: every record write then fails). `factory` may be null. The
    // console hears of a lost device through the link's lost handler.
    Console25(SerialLink& link, std::optional<std::filesystem::path> driveC, LocalTimeSource clock,
              FactoryHook* factory = nullptr);
    ~Console25();
    Console25(const Console25&) = delete;
    Console25& operator=(const Console25&) = delete;

    // Form1 load: watch flags, Label24, DeviceAddress from Text3, the file
    // names, the recording switch and the data-record file.
    void start();

    void pollTick();   // Timer3
    void bannerTick(); // Timer120

    // The per-frame sequence for one accepted 25-byte read.
    void handleFrame(std::span<const std::uint8_t, kTelemetryFrameLength> frame);

    // A button of the command table; a disabled one does nothing.
    void press(const CommandButton& button);
    void writeAddress();       // Command21 "写地址"
    void portButton();         // Command25
    void keepDataRecord();     // Command26 "开始保存数据"
    void startRecording();     // JL_SJ "停止保存数据"
    void allowFactoryCal();    // Command10 "允许禁止"
    void chooseCaptureFile();  // Command6
    void requestCapture();     // Command7
    void uploadCompensation(); // Command8
    // Command22 "结  束": the exit sequence. The caller then ends the program.
    ExitReport exit();

    void text2Changed(std::string_view text);
    void text3Changed(std::string_view text);
    void comboChanged(std::string_view text); // Change and Click of Combo1
    void rangeTextChanged(std::string_view name, std::string_view text); // Text6, Text4, Text5
    void portLost();

    // What the window shows.
    const DialState& dial() const { return dial_; } // Text1, Label1, Line1
    const Banner& banner() const { return banner_; }
    const std::string& label2() const { return label2_; }
    const std::string& label3() const { return label3_; }
    const std::string& label4() const { return label4_; }
    const std::string& label5() const { return label5_; }
    const std::string& label6() const { return label6_; }
    const std::string& label7() const { return label7_; }
    const std::string& label8() const { return label8_; }
    const std::string& label21() const { return label21_; }
    const std::string& label23() const { return label23_; }
    const std::string& label23Tooltip() const { return label23Tooltip_; }
    const std::string& label24() const { return label24_; }
    bool label24Visible() const { return label24Visible_; }
    const std::string& label25() const { return label25_; }
    bool activityLampRed() const { return activityLampRed_; }           // Label16
    PortLamp portLamp() const { return panel_.lamp(); }                 // Shape3
    const std::string& portCaption() const { return panel_.caption(); } // Command25
    // The tooltip of Text2: the device the typed number names now.
    std::string text2Tooltip() const { return panel_.text2Tooltip(text2_); }
    // The port's line setting, which the poll pacing follows.
    std::string lineSettings() const { return link_.settings(); }
    bool command9Enabled() const { return command9Enabled_; }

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
    void applyFailureLabel(const FailureLabelUpdate& update);
    void applyFactoryLabels(const FactoryLabels& labels);
    void noteWrite(const IoStatus& status);
    IoStatus appendToDriveC(std::string_view fileName, std::string_view line) const;
    void changed() { ++revision_; }

    SerialLink& link_;
    std::optional<std::filesystem::path> driveC_;
    LocalTimeSource clock_;
    NoFactory noFactory_;
    FactoryHook& factory_;
    FrameIntake intake_;
    PortPanel panel_;
    std::optional<DataRecordFile> record_;

    std::uint8_t deviceAddress_ = 1;
    bool softIronWatch_ = false;
    bool hardIronWatch_ = false;
    bool recordFrames_ = false;
    bool recordFailureShown_ = false;
    bool command9Enabled_ = false;

    std::string text2_ = "1";
    std::string text3_ = "1";
    std::string text6_ = "-90";
    std::string text4_ = "90";
    std::string text5_ = "5";

    DialState dial_;
    Banner banner_;
    std::string label2_, label3_, label4_, label5_, label6_, label7_, label8_;
    std::string label21_;
    std::string label23_, label23Tooltip_;
    std::string label24_ = " ";
    bool label24Visible_ = true;
    std::string label25_;
    bool activityLampRed_ = true;

    Console25Counts counts_;
    std::uint64_t revision_ = 0;
};

} // namespace compass
