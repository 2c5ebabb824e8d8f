/*
 * Turns line reads into log rows. take() stores a read in the raw file if there is one, has it
 * decoded, raises the counters in counts_, and writes and publishes what passes the filter.
 * begin() writes the CSV header and so belongs before the first take(); end() closes both outputs.
 * Write and close errors go through fail(), and once failure_ is set take() refuses further reads.
 * progressLine() puts the same kind of counters into a status line.
 */
#include "logger/recorder.h"

#include "protocols/protocol_table.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace compass::logger {

Recorder::Recorder(RowLayout layout, RowFormat format, OutputStream rows, ArrivalClock clock)
    : layout_(layout), format_(format), rows_(std::move(rows)), clock_(clock) {}

bool Recorder::fail(const std::string& why) {
    // The first reason stays, since later errors may only follow from it.
    if (failure_.empty()) {
        failure_ = why;
    }
    return false;
}

bool Recorder::keep(const DecodedFrame& frame) {
    const std::optional<std::uint8_t> address = layout_.protocol->frameAddress(frame);
    // Without a filter, or when the protocol finds no address in the frame, the frame counts as
    // ours.
    const bool ours = !filter_.address || !address || *address == *filter_.address;
    // An implausible frame's address is as random as the rest of its bytes:
    // it is counted as implausible, whatever address it shows.
    if (!isPlausible(frame.common)) {
        ++counts_.implausible;
        // A kept implausible frame gets a row but does not raise accepted.
        return filter_.keepImplausible && ours;
    }
    if (!ours) {
        ++counts_.otherAddress;
        return false;
    }
    ++counts_.accepted;
    return true;
}

bool Recorder::begin() {
    if (format_ == RowFormat::Csv && !rows_.write(csvHeader(layout_))) {
        return fail(rows_.error());
    }
    return true;
}

bool Recorder::take(const LineRead& read) {
    if (!failure_.empty()) {
        return false;
    }
    // A read past the limit reaches neither the raw file nor the counters, yet true tells the
    // caller that nothing failed.
    if (limitReached()) {
        return true;
    }
    // The raw file keeps every read, also those the rows leave out.
    const auto offset =
        std::chrono::duration_cast<std::chrono::microseconds>(read.lastArrival - clock_.start());
    if (raw_ && !raw_->write(offset, read.bytes)) {
        return fail(raw_->error());
    }
    ++counts_.reads;
    // The sequence is the read count just raised, so the rows show a gap wherever a read was left
    // out.
    LogRow row{clock_.at(read.lastArrival), counts_.reads,
               acceptRead(*layout_.protocol, read.bytes), layout_.protocol};
    const auto* rejected = std::get_if<Rejection>(&row.content);
    if (rejected != nullptr) {
        ++(rejected->kind == Rejection::Kind::Length ? counts_.wrongLength : counts_.badChecksum);
        if (const ProtocolDescription* other =
                otherProtocolOfLength(*layout_.protocol, rejected->length)) {
            ++counts_.otherProtocolLength;
            counts_.otherProtocol = other;
        }
        if (!layout_.errorRows) {
            return true;
        }
    } else if (!keep(std::get<DecodedFrame>(row.content))) {
        return true;
    }
    const std::string line = format_ == RowFormat::Csv ? csvRow(layout_, row) : jsonLine(row);
    if (!rows_.write(line)) {
        return fail(rows_.error());
    }
    ++counts_.rows;
    // Error rows are not published, and a frame is published only after its row was written.
    if (rejected == nullptr && publish_) {
        publish_(jsonText(row));
    }
    return true;
}

bool Recorder::end() {
    bool ok = true;
    // A failed raw file does not stop the rows from being closed as well.
    if (raw_ && !raw_->close()) {
        ok = fail(raw_->error());
    }
    if (!rows_.close()) {
        ok = fail(rows_.error());
    }
    return ok;
}

void Recorder::discardUnused() {
    if (raw_) {
        raw_->discardIfUnused();
    }
    rows_.discardIfUnused();
}

std::string progressLine(const LogCounts& counts, LineClock::duration elapsed,
                         double framesPerSecond) {
    // 3725 seconds give 01:02:05. Hours do not wrap: 100 hours show as 100:00:00.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
    // Fixed notation through to_chars: printf's point would follow the locale.
    std::array<char, 32> rate{};
    const auto written = std::to_chars(rate.data(), rate.data() + rate.size(), framesPerSecond,
                                       std::chars_format::fixed, 1);
    // to_chars writes no terminating zero, so the rate is cut at written.ptr.
    std::string line = std::string(clock) + "  " + std::to_string(counts.accepted) + " frames  " +
                       std::string(rate.data(), written.ptr) +
                       "/s  rejected: " + std::to_string(counts.wrongLength) + " length, " +
                       std::to_string(counts.badChecksum) + " checksum";
    if (counts.implausible > 0) {
        line += ", " + std::to_string(counts.implausible) + " implausible";
    }
    if (counts.otherAddress > 0) {
        line += ", " + std::to_string(counts.otherAddress) + " other address";
    }
    return line + "  " + std::to_string(counts.rows) + " rows";
}

} // namespace compass::logger
