/*
 * Turns one calibration result into a CSV line and, when a picture is given, a PNG beside it.
 * takeViewSummary fills the figures of a report from the view, reportLine writes the report as
 * text, and writeReport appends that line before it stores the picture. Line and picture are tied
 * by reportPicturePath, which builds the same path from the report's own fields both times, so the
 * report must not change between the two.
 */
#include "console_core/calibration_report.h"

#include "console_common/number_text.h"
#include "console_common/text_file.h"
#include "console_common/whole_file.h"
#include "platform/safe_file.h"
#include "platform/utf8_path.h"

#include <array>
#include <cstdio>
#include <system_error>

namespace compass {

namespace {

// A field is quoted only when it holds a comma, a quote or a line break, and a quote inside is
// doubled: a"b becomes "a""b".
std::string csvText(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string twoDigits(int v) {
    std::array<char, 8> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%02d", v);
    return buffer.data();
}

// Month, day and the parts of the time are padded to two digits, the year is not. The separators
// are the caller's because the text also goes into a file name, where Windows allows no colon.
std::string dateTime(const LocalDateTime& t, std::string_view between, std::string_view timeSep) {
    return std::to_string(t.year) + "-" + twoDigits(t.month) + "-" + twoDigits(t.day) +
           std::string(between) + twoDigits(t.hour) + std::string(timeSep) + twoDigits(t.minute) +
           std::string(timeSep) + twoDigits(t.second);
}

template <typename T> std::string optional4(const std::optional<T>& v) {
    return v ? format0_0000(*v) : std::string();
}

} // namespace

// The picture into the report folder, made when missing.
static IoStatus writePicture(const std::filesystem::path& driveC, const CalibrationReport& report,
                             const std::string& png);

// Fills only what the view has: without a fit, centre, radius and error keep what the report held
// before, so it should come in fresh. An all-round calibration counts regions of a sphere, a flat
// one sectors of a circle.
void takeViewSummary(CalibrationReport& report, const CalibrationView& view) {
    const CalibrationSummary& s = view.summary();
    report.points = view.size();
    if (s.allRound) {
        report.covered = s.sphere.coveredCount();
        report.regions = SpherePartition::kRegions;
        if (s.ellipsoid) {
            report.centre = s.ellipsoid->centre;
            report.centreHasZ = true;
            report.radius = s.ellipsoid->radius;
            // The fit gives a fraction and the report wants percent: 0.0123 becomes 1.23.
            report.fitErrorPercent = s.ellipsoid->relativeError * 100;
        }
    } else {
        report.covered = s.coverage.coveredCount();
        report.regions = SectorCoverage::kSectors;
        if (s.fit) {
            // The 0 only fills the third coordinate. centreHasZ keeps it out of the line, so a
            // flat fit leaves centre_z empty.
            report.centre = FieldPoint{s.fit->centre.x, s.fit->centre.y, 0};
            report.centreHasZ = false;
            report.radius = s.fit->radius;
            report.fitErrorPercent = s.fit->relativeError * 100;
        }
    }
}

// Seventeen columns, in the order reportLine adds its fields; a column added or moved here must be
// added or moved there too.
std::string reportHeader() {
    return "time,program,port,device,address,kind,points,covered,regions,centre_x,centre_y,"
           "centre_z,radius,fit_error_percent,status,figures,picture";
}

std::string reportLine(const CalibrationReport& r) {
    // The time skips csvText: digits, dashes, a space and colons need no quoting. A missing value
    // further down still adds its comma, which keeps later fields under their headings.
    std::string line = dateTime(r.time, " ", ":");
    const auto add = [&](std::string_view field) {
        line += ',';
        line += csvText(field);
    };
    add(r.program);
    add(r.port);
    add(r.device);
    add(r.address ? std::to_string(*r.address) : std::string());
    add(r.kind);
    add(std::to_string(r.points));
    add(std::to_string(r.covered));
    add(std::to_string(r.regions));
    add(r.centre ? format0_0000(r.centre->x) : std::string());
    add(r.centre ? format0_0000(r.centre->y) : std::string());
    add(r.centre && r.centreHasZ ? format0_0000(r.centre->z) : std::string());
    add(optional4(r.radius));
    add(r.fitErrorPercent ? formatFixed(*r.fitErrorPercent, 2) : std::string());
    add(r.status ? std::to_string(*r.status) : std::string());
    add(r.figures);
    add(reportPicturePath(r).generic_string());
    return line;
}

// The name is exact to the second, so reports of the same second, address and kind share one path.
// The kind goes in as it stands and must hold only characters a file name may have.
std::filesystem::path reportPicturePath(const CalibrationReport& r) {
    std::string name = dateTime(r.time, "_", "-");
    if (r.address) {
        name += "_地址" + std::to_string(*r.address);
    }
    name += "_" + r.kind + ".png";
    return std::filesystem::path(std::string(kReportFolder)) / name;
}

ReportWritten writeReport(const std::filesystem::path& driveC, const CalibrationReport& report,
                          const std::optional<std::string>& png) {
    ReportWritten written{
        appendUtf8Line(driveC / std::string(kReportFile), reportLine(report), reportHeader()),
        IoStatus::success()};
    // The picture's status starts as success and stays so when the line failed or no picture was
    // given, so a caller looks at the line's status first.
    if (written.line && png) {
        written.picture = writePicture(driveC, report, *png);
    }
    return written;
}

static IoStatus writePicture(const std::filesystem::path& driveC, const CalibrationReport& report,
                             const std::string& png) {
    const std::filesystem::path folder = driveC / std::string(kReportFolder);
    std::error_code error;
    // symlink_status looks at the entry itself and does not follow a link, so a link to a folder
    // is told apart from a real one.
    const std::filesystem::file_status found = std::filesystem::symlink_status(folder, error);
    if (found.type() == std::filesystem::file_type::not_found) {
        // Makes one level only: the parent must exist. The call also sets `error` anew, so the
        // check below sees how the making went, not the earlier finding that the folder was
        // missing.
        std::filesystem::create_directory(folder, error);
    } else if (found.type() != std::filesystem::file_type::directory) {
        // A link or a file in its place: the picture goes nowhere else.
        return IoStatus::failure("标定报告文件夹不是文件夹：" + platform::utf8Of(folder));
    }
    if (error) {
        return IoStatus::failure("标定报告文件夹无法建立：" + platform::utf8Of(folder));
    }
    return replaceWholeFile(driveC / reportPicturePath(report), png);
}

} // namespace compass
