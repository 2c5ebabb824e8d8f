#pragma once

#include "logger/frame_check.h"
#include "logger/log_row.h"

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace compass::logger {

enum class RowFormat { Csv, Jsonl };

// What the rows hold: the protocol's fields, and with `errorRows` the
// columns that tell a rejected read (its kind and length).
struct RowLayout {
    const ProtocolDescription* protocol = nullptr;
    bool errorRows = false;
};

// The header row of a CSV output, with its line end.
std::string csvHeader(const RowLayout& layout);
// One CSV row with its line end. Numbers are written the shortest way that
// reads back to the same double, with a full stop, whatever the locale.
std::string csvRow(const RowLayout& layout, const LogRow& row);

// The JSON object of a row: a jsonl line and an MQTT message alike. A field
// the frame does not carry (the address of a soft-iron result, the sample
// count and score of any other status) is left out.
nlohmann::ordered_json jsonObject(const LogRow& row);
// The object on one line, with its line end.
std::string jsonLine(const LogRow& row);

} // namespace compass::logger
