#pragma once

#include "calibration_view/calibration_view.h"
#include "platform/io_status.h"
#include "platform/local_time.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

// "标定报告.csv" in the drive-C folder: one line for each calibration that
// ended and each upload of coefficients, with what the view had fitted and
// what the module answered, and the view's picture beside it.
inline constexpr std::string_view kReportFile = "标定报告.csv";
inline constexpr std::string_view kReportFolder = "标定报告";
inline constexpr std::string_view kReportWritten = "已写入标定报告";

// The kinds, as the report names them.
inline constexpr std::string_view kReportHardIron = "硬磁";
inline constexpr std::string_view kReportSoftIron = "软磁";
inline constexpr std::string_view kReportTurning = "转动";
inline constexpr std::string_view kReportCompensation = "角度补偿";

struct CalibrationReport {
    LocalDateTime time;
    std::string program; // "compass25", "compass20"
    std::string port;    // the port number as typed
    std::string device;  // what the number names: the device and its identity
    std::optional<int> address;
    std::string kind;
    // What the view held and fitted; the figures empty without a fit.
    std::size_t points = 0;
    int covered = 0;
    int regions = 0;                  // 36 sectors, or 100 regions of the sphere
    std::optional<FieldPoint> centre; // z empty for a circle
    bool centreHasZ = false;
    std::optional<double> radius;
    std::optional<double> fitErrorPercent;
    // The module's answer: its result status code and figures, or the
    // coefficients uploaded; empty when none came.
    std::optional<int> status;
    std::string figures;
};

// The view's points and fit as they stand, into the report.
void takeViewSummary(CalibrationReport& report, const CalibrationView& view);

// The header line and a report's line, without line ends; a text with a
// comma, a quote or a line end is quoted, its quotes doubled.
std::string reportHeader();
std::string reportLine(const CalibrationReport& report);
// The picture's path inside the drive-C folder:
// "标定报告/2026-12-31_17-43-14_地址1_硬磁.png" (without an address, no "_地址N").
std::filesystem::path reportPicturePath(const CalibrationReport& report);

// Appends the line to the drive-C folder's report file (its header first
// into a new one) and, when `png` is given, writes the picture into the
// report folder, which is made when missing. The line is written even when
// the picture cannot be.
struct ReportWritten {
    IoStatus line;
    IoStatus picture; // success too when there was none to write
};
ReportWritten writeReport(const std::filesystem::path& driveC, const CalibrationReport& report,
                          const std::optional<std::string>& png);

} // namespace compass
