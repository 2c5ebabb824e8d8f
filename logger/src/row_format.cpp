/*
 * Formats a log row as CSV or JSON text. csvHeader() and csvRow() walk the same rowFields in the
 * same order, so names and values line up only while both change together. Numbers pass through
 * append(), which writes whole counts exactly and rounds only doubles. jsonText() builds the bare
 * object and jsonLine() adds the newline that a line in a file needs.
 */
#include "logger/row_format.h"

#include <array>
#include <charconv>
#include <string_view>

namespace compass::logger {

namespace {

// A whole count of units of the column's last decimal, written exactly.
void appendCount(std::string& line, long long count, int decimals) {
    if (decimals <= 0) {
        line += std::to_string(count);
        return;
    }
    long long scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    const bool negative = count < 0;
    // Negated as unsigned, because the smallest long long has no positive counterpart and negating
    // it signed would overflow.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(count)
                                                  : static_cast<unsigned long long>(count);
    const auto unit = static_cast<unsigned long long>(scale);
    // The sign is written by itself: -5 with two decimals has the whole part 0, which would lose
    // it.
    if (negative) {
        line += '-';
    }
    line += std::to_string(magnitude / unit);
    line += '.';
    const std::string fraction = std::to_string(magnitude % unit);
    // Zeros fill the fraction up to its width: 1205 with two decimals leaves 5 after the division
    // by 100, and the padding makes it 12.05 instead of 12.5.
    line.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    line += fraction;
}

// Locale-free, as std::to_chars always is.
void appendFixed(std::string& line, double value, int decimals) {
    std::array<char, 48> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::fixed, decimals);
    std::string_view written(text.data(), static_cast<std::size_t>(result.ptr - text.data()));
    // A value that rounds to zero is written without a sign.
    if (written.starts_with('-') && written.find_first_not_of("-0.") == std::string_view::npos) {
        written.remove_prefix(1);
    }
    line += written;
}

void append(std::string& line, const RowField& field, const FieldNumber& value) {
    if (const auto* count = std::get_if<long long>(&value)) {
        appendCount(line, *count, field.decimals);
    } else {
        appendFixed(line, std::get<double>(value), field.decimals);
    }
}

} // namespace

std::string csvHeader(const RowLayout& layout) {
    std::string line = "time,seq";
    for (const RowField& field : layout.protocol->rowFields) {
        line += ',';
        line += field.name;
    }
    // These two columns exist only with errorRows, the same condition as in csvRow().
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
    // An error row leaves every field of the frame empty.
    const auto* decoded = std::get_if<DecodedFrame>(&row.content);
    for (const RowField& field : layout.protocol->rowFields) {
        line += ',';
        if (decoded == nullptr) {
            continue;
        }
        // A field without a value leaves its cell empty; the comma is already written, so later
        // columns keep their place.
        if (const std::optional<FieldNumber> value = field.value(*decoded)) {
            append(line, field, *value);
        }
    }
    if (layout.errorRows) {
        line += ',';
        if (const auto* rejected = std::get_if<Rejection>(&row.content)) {
            line += kindName(rejected->kind);
            line += ',';
            line += std::to_string(rejected->length);
        } else {
            // A decoded frame leaves both error and length empty, which takes this second comma.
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
    if (const auto* decoded = std::get_if<DecodedFrame>(&row.content)) {
        for (const RowField& field : row.protocol->rowFields) {
            // Unlike in CSV, a field without a value is left out altogether, key included.
            if (const std::optional<FieldNumber> value = field.value(*decoded)) {
                text += ",\"";
                text += field.name;
                text += "\":";
                append(text, field, *value);
            }
        }
    } else if (const auto* rejected = std::get_if<Rejection>(&row.content)) {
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
