#include "logger/row_format.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>

namespace compass::logger {

namespace {

// Shortest round-trip text: locale-free, as std::to_chars always is.
void append(std::string& line, double value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    line.append(text.data(), result.ptr);
}

void append(std::string& line, long long value) {
    line += std::to_string(value);
}

void append(std::string& line, const FieldNumber& value) {
    std::visit([&line](auto v) { append(line, v); }, value);
}

} // namespace

std::string csvHeader(const RowLayout& layout) {
    std::string line = "time,seq";
    if (layout.errorRows) {
        line += ",error,length";
    }
    for (const RowField& field : layout.protocol->rowFields) {
        line += ',';
        line += field.name;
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
    // An error row leaves every field of the frame empty.
    const auto* decoded = std::get_if<DecodedFrame>(&row.content);
    for (const RowField& field : layout.protocol->rowFields) {
        line += ',';
        if (decoded == nullptr) {
            continue;
        }
        if (const std::optional<FieldNumber> value = field.value(*decoded)) {
            append(line, *value);
        }
    }
    line += '\n';
    return line;
}

nlohmann::ordered_json jsonObject(const LogRow& row) {
    nlohmann::ordered_json object;
    object["time"] = isoTime(row.time);
    object["seq"] = row.sequence;
    if (const auto* decoded = std::get_if<DecodedFrame>(&row.content)) {
        for (const RowField& field : row.protocol->rowFields) {
            if (const std::optional<FieldNumber> value = field.value(*decoded)) {
                std::visit([&](auto v) { object[std::string(field.name)] = v; }, *value);
            }
        }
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
