#pragma once

#include "logger/frame_check.h"
#include "logger/log_row.h"

#include <string>

namespace compass::logger {

enum class RowFormat { Csv, Jsonl };

// What the rows hold: the protocol's fields, and with `errorRows` the
// columns that tell a rejected read (its kind and length), after the fields.
struct RowLayout {
    const ProtocolDescription* protocol = nullptr;
    bool errorRows = false;
};

// The columns' decimals are the protocol description's (kHeadingDecimals,
// kTiltDecimals, kFieldDecimals): the module's own resolution.

// The header row of a CSV output, with its line end.
std::string csvHeader(const RowLayout& layout);
// One CSV row with its line end. Numbers carry their column's fixed decimals
// and a full stop, whatever the locale.
std::string csvRow(const RowLayout& layout, const LogRow& row);

// The JSON object of a row on one line, without a line end: a jsonl line and
// an MQTT message alike. The keys come in the CSV's column order; a field the
// frame does not carry (the address of a soft-iron result, the sample count
// and score of any other status, every field of a rejected read) is left out.
std::string jsonText(const LogRow& row);
// The object with its line end.
std::string jsonLine(const LogRow& row);

} // namespace compass::logger
