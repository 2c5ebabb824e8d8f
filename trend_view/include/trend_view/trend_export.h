#pragma once

#include "console_common/io_status.h"
#include "logger/log_row.h"
#include "trend_view/trend_view.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace compass {

// The frames of `range` in compass-log's CSV: its header, then one row a
// frame with the same columns, decimals and times (`clock` turns the
// arrivals into the host's time). A row's sequence counts the reads the view
// heard, so a gap shows where a read was rejected or a frame was not
// plausible.
std::string trendCsv(const TrendView& view, TrendRange range, const logger::ArrivalClock& clock);

// Writes `bytes` as the whole of `file`, created or emptied, opened as every
// file of the consoles is (no link followed, regular files only). A write
// that fails leaves the file empty rather than cut.
IoStatus writeWholeFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace compass
