#include "trend_view/trend_export.h"

#include "console_common/safe_file.h"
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
        row.content =
            acceptRead(view.protocol(), ByteBuffer(s->bytes.begin(), s->bytes.begin() + s->length));
        csv += logger::csvRow(layout, row);
    }
    return csv;
}

IoStatus writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
    SafeFile out = SafeFile::open(file, SafeFile::Mode::Create);
    if (!out.valid()) {
        return IoStatus::failure(out.error());
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::error_code error;
        const auto written = out.file().write(bytes.data() + done, bytes.size() - done, error);
        if (written <= 0) {
            const std::string why = written < 0 ? error.message() : "磁盘空间不足";
            // A file cut short would pass for the whole span.
            [[maybe_unused]] const std::error_code emptied = out.file().truncate(0);
            return IoStatus::failure(why);
        }
        done += static_cast<std::size_t>(written);
    }
    if (!out.close()) {
        return IoStatus::failure(out.closeError().message());
    }
    return IoStatus::success();
}

} // namespace compass
