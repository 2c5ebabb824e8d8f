/*
 * Writes the frames of a range as CSV, a header and then a row for each frame.
 */
#include "trend_view/trend_export.h"

#include "logger/row_format.h"

namespace compass {

std::string trendCsv(const TrendView& view, TrendRange range, const logger::ArrivalClock& clock) {
    const logger::RowLayout layout{&view.protocol(), false};
    std::string csv = logger::csvHeader(layout);
    const auto [first, last] = view.samplesIn(range);
    for (auto s = first; s != last; ++s) {
        logger::LogRow row;
        row.time = clock.at(s->arrival);
        row.sequence = s->sequence;
        row.protocol = &view.protocol();
        // The reading is parsed again from the kept bytes, and length leaves out the array's
        // unused end.
        row.content =
            acceptRead(view.protocol(), ByteBuffer(s->bytes.begin(), s->bytes.begin() + s->length));
        csv += logger::csvRow(layout, row);
    }
    return csv;
}

} // namespace compass
