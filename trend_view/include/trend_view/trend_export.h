#pragma once

#include "logger/log_row.h"
#include "trend_view/trend_view.h"

#include <string>

namespace compass {

// The frames of `range` in compass-log's CSV: its header, then one row a
// frame with the same columns, decimals and times (`clock` turns the
// arrivals into the host's time). A row's sequence counts the reads the view
// heard, so a gap shows where a read was rejected or a frame was not
// plausible.
std::string trendCsv(const TrendView& view, TrendRange range, const logger::ArrivalClock& clock);

} // namespace compass
