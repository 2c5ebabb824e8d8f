#include "logger/row_format.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace compass::logger {

namespace {

constexpr std::uint8_t kSoftIronDone = static_cast<std::uint8_t>(CalibrationStatus::SoftIronDone);

// A value of a row: a whole number, a count of hundredths, or a fixed-point
// number with its decimals.
struct Number {
    enum class Kind { Whole, Hundredths, Fixed };
    Kind kind = Kind::Whole;
    long long count = 0;
    double value = 0;
    int decimals = 0;
};

Number whole(long long value) {
    return Number{Number::Kind::Whole, value, 0, 0};
}

// The heading exactly as the module counts it, without a binary fraction.
Number hundredths(unsigned value) {
    return Number{Number::Kind::Hundredths, static_cast<long long>(value), 0, 0};
}

Number fixed(double value, int decimals) {
    return Number{Number::Kind::Fixed, 0, value, decimals};
}

// Locale-free, as std::to_chars always is.
void append(std::string& line, const Number& number) {
    switch (number.kind) {
    case Number::Kind::Whole:
        line += std::to_string(number.count);
        return;
    case Number::Kind::Hundredths: {
        char text[24];
        std::snprintf(text, sizeof text, "%lld.%02lld", number.count / 100, number.count % 100);
        line += text;
        return;
    }
    case Number::Kind::Fixed:
        break;
    }
    std::array<char, 48> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), number.value,
                                      std::chars_format::fixed, number.decimals);
    std::string_view written(text.data(), static_cast<std::size_t>(result.ptr - text.data()));
    // A value that rounds to zero is written without a sign.
    if (written.starts_with('-') && written.find_first_not_of("-0.") == std::string_view::npos) {
        written.remove_prefix(1);
    }
    line += written;
}

// The fields of each reading, in column order, for both output kinds.
template <typename Visit> void fields25(const TelemetryReading& r, Visit&& visit) {
    visit("status", whole(r.status), true);
    visit("address", whole(r.address), r.carriesAddress());
    visit("heading", hundredths(r.headingHundredths), true);
    visit("tilt_x", fixed(r.tiltX, kTiltDecimals), true);
    visit("tilt_y", fixed(r.tiltY, kTiltDecimals), true);
    visit("temperature", whole(r.temperature), true);
    visit("field_x", fixed(r.fieldX, kFieldDecimals), true);
    visit("field_y", fixed(r.fieldY, kFieldDecimals), true);
    visit("field_z", fixed(r.fieldZ, kFieldDecimals), true);
    const bool softIron = r.status == kSoftIronDone;
    visit("cal_frame_count", whole(r.calFrameCount), softIron);
    visit("cal_score", whole(r.calScore), softIron);
}

template <typename Visit> void fields20(const LegacyReading& r, Visit&& visit) {
    visit("heading", hundredths(r.headingHundredths), true);
    visit("tilt_r", fixed(r.tiltR, kTiltDecimals), true);
    visit("tilt_p", fixed(r.tiltP, kTiltDecimals), true);
    visit("temperature", whole(r.temperature), true);
    visit("field_x", fixed(r.fieldX, kFieldDecimals), true);
    visit("field_y", fixed(r.fieldY, kFieldDecimals), true);
    visit("field_z", fixed(r.fieldZ, kFieldDecimals), true);
}

// Every field of the row's layout, present or not; a rejected read has none.
template <typename Visit>
void fields(Protocol protocol, const CheckedRead& content, Visit&& visit) {
    if (const auto* r25 = std::get_if<TelemetryReading>(&content)) {
        fields25(*r25, visit);
    } else if (const auto* r20 = std::get_if<LegacyReading>(&content)) {
        fields20(*r20, visit);
    } else {
        const auto absent = [&visit](const char* name, const Number& n, bool) {
            visit(name, n, false);
        };
        if (protocol == Protocol::Addressed25) {
            fields25(TelemetryReading{}, absent);
        } else {
            fields20(LegacyReading{}, absent);
        }
    }
}

Protocol protocolOf(const CheckedRead& content) {
    return std::holds_alternative<LegacyReading>(content) ? Protocol::Legacy20
                                                          : Protocol::Addressed25;
}

} // namespace

std::string csvHeader(const RowLayout& layout) {
    std::string line = "time,seq";
    fields(layout.protocol, RejectedRead{}, [&line](const char* field, const Number&, bool) {
        line += ',';
        line += field;
    });
    if (layout.errorRows) {
        line += ",error,length";
    }
    line += '\n';
    return line;
}

std::string csvRow(const RowLayout& layout, const LogRow& row) {
    std::string line = isoTime(row.time);
    line += ',';
    line += std::to_string(row.sequence);
    fields(layout.protocol, row.content, [&line](const char*, const Number& n, bool present) {
        line += ',';
        if (present) {
            append(line, n);
        }
    });
    if (layout.errorRows) {
        line += ',';
        if (const auto* rejected = std::get_if<RejectedRead>(&row.content)) {
            line += kindName(rejected->kind);
            line += ',';
            line += std::to_string(rejected->length);
        } else {
            line += ',';
        }
    }
    line += '\n';
    return line;
}

// Every text in a row is a time or a kind name, neither of which needs escaping.
std::string jsonText(const LogRow& row) {
    std::string text = "{\"time\":\"" + isoTime(row.time) + "\",\"seq\":";
    text += std::to_string(row.sequence);
    fields(protocolOf(row.content), row.content,
           [&text](const char* field, const Number& n, bool present) {
               if (present) {
                   text += ",\"";
                   text += field;
                   text += "\":";
                   append(text, n);
               }
           });
    if (const auto* rejected = std::get_if<RejectedRead>(&row.content)) {
        text += ",\"error\":\"";
        text += kindName(rejected->kind);
        text += "\",\"length\":";
        text += std::to_string(rejected->length);
    }
    text += '}';
    return text;
}

std::string jsonLine(const LogRow& row) {
    std::string line = jsonText(row);
    line += '\n';
    return line;
}

} // namespace compass::logger
