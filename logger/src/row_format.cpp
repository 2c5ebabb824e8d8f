#include "logger/row_format.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>

namespace compass::logger {

namespace {

constexpr std::uint8_t kSoftIronDone = static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone);

// Shortest round-trip text: locale-free, as std::to_chars always is.
void append(std::string& line, double value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    line.append(text.data(), result.ptr);
}

void append(std::string& line, long long value) {
    line += std::to_string(value);
}

// The fields of each reading, in column order, for both output kinds.
template <typename Visit> void fields25(const TelemetryReading& r, Visit&& visit) {
    visit("status", static_cast<long long>(r.status), true);
    visit("address", static_cast<long long>(r.address), r.carriesAddress());
    visit("heading", r.heading, true);
    visit("tilt_x", r.tiltX, true);
    visit("tilt_y", r.tiltY, true);
    visit("temperature", static_cast<long long>(r.temperature), true);
    visit("field_x", r.fieldX, true);
    visit("field_y", r.fieldY, true);
    visit("field_z", r.fieldZ, true);
    const bool softIron = r.status == kSoftIronDone;
    visit("cal_frame_count", static_cast<long long>(r.calFrameCount), softIron);
    visit("cal_score", static_cast<long long>(r.calScore), softIron);
}

template <typename Visit> void fields20(const LegacyReading& r, Visit&& visit) {
    visit("heading", r.heading, true);
    visit("tilt_r", r.tiltR, true);
    visit("tilt_p", r.tiltP, true);
    visit("temperature", static_cast<long long>(r.temperature), true);
    visit("field_x", r.fieldX, true);
    visit("field_y", r.fieldY, true);
    visit("field_z", r.fieldZ, true);
}

} // namespace

std::string csvHeader(const RowLayout& layout) {
    std::string line = "time,seq";
    if (layout.errorRows) {
        line += ",error,length";
    }
    const auto name = [&line](const char* field, auto, bool) {
        line += ',';
        line += field;
    };
    if (layout.protocol == Protocol::Addressed25) {
        fields25(TelemetryReading{}, name);
    } else {
        fields20(LegacyReading{}, name);
    }
    line += '\n';
    return line;
}

std::string csvRow(const RowLayout& layout, const LogRow& row) {
    std::string line = isoTime(row.time);
    line += ',';
    line += std::to_string(row.sequence);
    const auto* rejected = std::get_if<RejectedRead>(&row.content);
    if (layout.errorRows) {
        line += ',';
        if (rejected != nullptr) {
            line += kindName(rejected->kind);
            line += ',';
            line += std::to_string(rejected->length);
        } else {
            line += ',';
        }
    }
    const auto value = [&line](const char*, auto v, bool present) {
        line += ',';
        if (present) {
            append(line, v);
        }
    };
    if (const auto* r25 = std::get_if<TelemetryReading>(&row.content)) {
        fields25(*r25, value);
    } else if (const auto* r20 = std::get_if<LegacyReading>(&row.content)) {
        fields20(*r20, value);
    } else {
        // An error row leaves every field of the frame empty.
        const auto empty = [&line](const char*, auto, bool) { line += ','; };
        if (layout.protocol == Protocol::Addressed25) {
            fields25(TelemetryReading{}, empty);
        } else {
            fields20(LegacyReading{}, empty);
        }
    }
    line += '\n';
    return line;
}

nlohmann::ordered_json jsonObject(const LogRow& row) {
    nlohmann::ordered_json object;
    object["time"] = isoTime(row.time);
    object["seq"] = row.sequence;
    const auto value = [&object](const char* field, auto v, bool present) {
        if (present) {
            object[field] = v;
        }
    };
    if (const auto* r25 = std::get_if<TelemetryReading>(&row.content)) {
        fields25(*r25, value);
    } else if (const auto* r20 = std::get_if<LegacyReading>(&row.content)) {
        fields20(*r20, value);
    } else {
        const auto& rejected = std::get<RejectedRead>(row.content);
        object["error"] = kindName(rejected.kind);
        object["length"] = rejected.length;
    }
    return object;
}

std::string jsonLine(const LogRow& row) {
    std::string line = jsonObject(row).dump();
    line += '\n';
    return line;
}

} // namespace compass::logger
