/*
 * Keeps the plausible frames of the last 10 minutes and answers what to plot, over which range and
 * with which figures. accepted() takes a frame in, drops old ones and sums up each finished run of
 * 128 frames as a block; statistics() joins those blocks with the loose frames at the ends of a
 * range. Frames are numbered from 0 as they are taken and blocks follow that numbering, so
 * samples_, taken_ and blocks_ have to change together. Changes to what is shown raise revision_,
 * which drawWait() compares with the one drawn() recorded.
 */
#include "trend_view/trend_view.h"

#include "trend_view/trend_texts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace compass {

namespace text = trend_text;

namespace {

constexpr double kRadians = std::numbers::pi / 180;

std::size_t index(TrendChannel channel) {
    return static_cast<std::size_t>(channel);
}

} // namespace

std::array<TrendChannelInfo, kTrendChannels> trendChannels(std::string_view tiltX,
                                                           std::string_view tiltY) {
    return {{{text::kHeading, TrendAxis::Heading, 1},
             {tiltX, TrendAxis::Tilt, 3},
             {tiltY, TrendAxis::Tilt, 3},
             {text::kFieldX, TrendAxis::Field, 4},
             {text::kFieldY, TrendAxis::Field, 4},
             {text::kFieldZ, TrendAxis::Field, 4},
             {text::kTemperature, TrendAxis::Temperature, 0}}};
}

std::chrono::seconds spanLength(TrendSpan span) {
    switch (span) {
    case TrendSpan::Seconds10:
        return std::chrono::seconds(10);
    case TrendSpan::Seconds60:
        return std::chrono::seconds(60);
    case TrendSpan::Minutes10:
        return std::chrono::minutes(10);
    }
    return std::chrono::seconds(60);
}

TrendView::TrendView(const ProtocolDescription& protocol, std::string_view tiltX,
                     std::string_view tiltY)
    : protocol_(protocol), channels_(trendChannels(tiltX, tiltY)) {}

void TrendView::rejected(const RejectedRead&) {
    // Counts the read without touching revision_: nothing on the plots changed, but the next kept
    // frame's sequence shows the gap.
    ++reads_;
}

void TrendView::accepted(const AcceptedReading& reading) {
    // Counted before the checks below, so frames heard during a pause and implausible ones take a
    // number too.
    ++reads_;
    // A frame no module can send is bytes at a wrong rate: it would draw a
    // spike and pull the figures.
    if (paused_ || !isPlausible(reading.reading)) {
        return;
    }
    const CommonReading& r = reading.reading;
    TrendSample sample;
    sample.arrival = reading.arrival;
    sample.values = {r.heading,
                     r.tiltX,
                     r.tiltY,
                     r.fieldX,
                     r.fieldY,
                     r.fieldZ,
                     static_cast<double>(r.temperature)};
    // Worked out once on arrival, because the statistics sum them again for the frames at the ends
    // of a range.
    sample.headingSine = std::sin(r.heading * kRadians);
    sample.headingCosine = std::cos(r.heading * kRadians);
    sample.sequence = reads_;
    const std::size_t length = std::min(reading.frame.size(), sample.bytes.size());
    std::copy_n(reading.frame.begin(), length, sample.bytes.begin());
    sample.length = static_cast<std::uint8_t>(length);
    // Arrivals only go forward; one stamped earlier than the newest (a test's,
    // a clock that stepped) is kept in order as if it came with the newest.
    if (!samples_.empty() && sample.arrival < samples_.back().arrival) {
        sample.arrival = samples_.back().arrival;
    }
    // Set by the first frame and left alone when that frame is dropped, so seconds already handed
    // out to plots and ranges keep their meaning.
    if (!epoch_) {
        epoch_ = sample.arrival;
    }
    samples_.push_back(sample);
    ++taken_;
    // Age is measured against the newest frame, not the present time: when the frames stop coming,
    // those held stay. One exactly 10 minutes old is kept.
    dropBefore(sample.arrival - kKept);
    while (samples_.size() > kMostSamples) {
        dropFront();
    }
    // Runs after the drops, so the block is built from frames still held. At taken_ = 256, frames
    // 128 to 255 are complete and form block 1.
    if (taken_ % kBlock == 0) {
        summarizeNewestBlock();
    }
    ++revision_;
}

void TrendView::dropBefore(TrendClock::time_point oldest) {
    while (!samples_.empty() && samples_.front().arrival < oldest) {
        dropFront();
    }
}

void TrendView::dropFront() {
    samples_.pop_front();
    // A block goes with its first frame.
    while (!blocks_.empty() && firstBlock_ * kBlock < frontNumber()) {
        blocks_.pop_front();
        ++firstBlock_;
    }
}

void TrendView::summarizeNewestBlock() {
    const std::uint64_t number = taken_ / kBlock - 1;
    if (samples_.size() < kBlock || (!blocks_.empty() && firstBlock_ + blocks_.size() != number)) {
        // Its first frames went already (frames minutes apart): only whole
        // blocks in a row are kept.
        blocks_.clear();
        if (samples_.size() < kBlock) {
            return;
        }
    }
    // Numbering restarts here for the first block and after a clear, as statistics() finds a block
    // by its distance from firstBlock_.
    if (blocks_.empty()) {
        firstBlock_ = number;
    }
    Block block;
    std::array<double, kBlock> headings{};
    CircularMean mean;
    const std::size_t from = samples_.size() - kBlock;
    for (std::size_t i = 0; i < kBlock; ++i) {
        const TrendSample& s = samples_[from + i];
        headings[i] = s.values[index(TrendChannel::Heading)];
        mean.add(s.headingSine, s.headingCosine);
        block.sines += s.headingSine;
        block.cosines += s.headingCosine;
        // Starts at 1 because channel 0 is the heading, which is averaged by its sines and cosines
        // instead.
        for (std::size_t c = 1; c < kTrendChannels; ++c) {
            block.linear[c].add(s.values[c]);
        }
    }
    // The turns are measured from the block's own mean, known only after the loop, which is why
    // the headings were gathered.
    block.turns = turnSummary(mean.mean(), headings);
    blocks_.push_back(block);
}

double TrendView::secondsOf(const TrendSample& sample) const {
    return epoch_ ? std::chrono::duration<double>(sample.arrival - *epoch_).count() : 0.0;
}

double TrendView::newestSeconds() const {
    return samples_.empty() ? 0.0 : secondsOf(samples_.back());
}

void TrendView::setSpan(TrendSpan span) {
    if (span_ == span) {
        return;
    }
    span_ = span;
    // While paused, choosing a span replaces the zoom or drag with that span, ending at the newest
    // frame held.
    if (paused_) {
        const double end = newestSeconds();
        pausedRange_ = {end - std::chrono::duration<double>(spanLength(span_)).count(), end};
    }
    ++revision_;
}

void TrendView::setShown(TrendChannel channel, bool shown) {
    if (shown_[index(channel)] == shown) {
        return;
    }
    shown_[index(channel)] = shown;
    ++revision_;
}

void TrendView::pause() {
    if (paused_) {
        return;
    }
    // Has to come before paused_ is set: from then on shownRange() returns pausedRange_ itself,
    // and the live range would be lost.
    pausedRange_ = shownRange();
    paused_ = true;
    ++revision_;
}

void TrendView::resume() {
    if (!paused_) {
        return;
    }
    // Frames that came during the pause were not kept, so the samples have a gap there. The range
    // goes back to following the newest frame.
    paused_ = false;
    ++revision_;
}

TrendRange TrendView::shownRange() const {
    if (paused_) {
        return pausedRange_;
    }
    const double end = newestSeconds();
    // The start may be negative: 20 seconds after the first frame, a 60-second span runs from -40
    // to 20.
    return {end - std::chrono::duration<double>(spanLength(span_)).count(), end};
}

void TrendView::setShownRange(TrendRange range) {
    // Written as a negated comparison so that a NaN edge is turned away along with an empty or
    // reversed range. An unchanged range causes no redraw.
    if (!paused_ || !(range.from < range.to) || range == pausedRange_) {
        return;
    }
    pausedRange_ = range;
    ++revision_;
}

std::pair<std::deque<TrendSample>::const_iterator, std::deque<TrendSample>::const_iterator>
TrendView::samplesIn(TrendRange range) const {
    // A frame on an edge is in, whatever the rounding of the seconds.
    constexpr double kEdge = 1e-6;
    // A binary search, which relies on accepted() keeping the arrivals in order. The second search
    // starts from this result, so a range without frames gives two equal iterators.
    const auto first = std::partition_point(samples_.begin(), samples_.end(), [&](const auto& s) {
        return secondsOf(s) < range.from - kEdge;
    });
    const auto last = std::partition_point(
        first, samples_.end(), [&](const auto& s) { return secondsOf(s) <= range.to + kEdge; });
    return {first, last};
}

std::array<ChannelStatistics, kTrendChannels> TrendView::statistics(TrendRange range) const {
    const auto [first, last] = samplesIn(range);
    // The span as frames at its start, whole blocks and frames at its end.
    const auto from = static_cast<std::size_t>(first - samples_.begin());
    const auto to = static_cast<std::size_t>(last - samples_.begin());
    const std::uint64_t base = frontNumber();
    // Rounded up to the first block that begins inside the range, as blockTo is rounded down to
    // the last that ends in it. With base 0 and frames 100 to 999, the head is 100 to 127, the
    // blocks are 1 to 6 and the tail is 896 to 999.
    const std::uint64_t blockFrom =
        std::max<std::uint64_t>((base + from + kBlock - 1) / kBlock, firstBlock_);
    const std::uint64_t blockTo =
        std::min<std::uint64_t>((base + to) / kBlock, firstBlock_ + blocks_.size());
    // With no whole block inside, the head loop takes the entire range and the tail is empty.
    const bool whole = blockFrom < blockTo;
    const std::size_t headTo = whole ? static_cast<std::size_t>(blockFrom * kBlock - base) : to;
    const std::size_t tailFrom = whole ? static_cast<std::size_t>(blockTo * kBlock - base) : to;
    // Walks the range in its three parts. It is used twice, because the heading's spread can be
    // measured only from a finished mean.
    const auto ends = [&](auto&& frame, auto&& block) {
        for (std::size_t i = from; i < headTo; ++i) {
            frame(samples_[i]);
        }
        for (std::uint64_t b = blockFrom; whole && b < blockTo; ++b) {
            block(blocks_[static_cast<std::size_t>(b - firstBlock_)],
                  static_cast<std::size_t>(b * kBlock - base));
        }
        for (std::size_t i = tailFrom; i < to; ++i) {
            frame(samples_[i]);
        }
    };
    std::array<LinearStatistics, kTrendChannels> linear;
    CircularMean heading;
    ends(
        [&](const TrendSample& s) {
            heading.add(s.headingSine, s.headingCosine);
            for (std::size_t c = 1; c < kTrendChannels; ++c) {
                linear[c].add(s.values[c]);
            }
        },
        [&](const Block& b, std::size_t) {
            heading.add(kBlock, b.sines, b.cosines);
            for (std::size_t c = 1; c < kTrendChannels; ++c) {
                linear[c].merge(b.linear[c]);
            }
        });
    CircularSpread spread(heading.mean());
    const auto spreadOf = [&](const TrendSample& s) {
        spread.add(s.values[index(TrendChannel::Heading)]);
    };
    ends(spreadOf, [&](const Block& b, std::size_t at) {
        // A refused block has added nothing, so its 128 headings are added singly without counting
        // any twice.
        if (!spread.add(b.turns)) {
            for (std::size_t i = at; i < at + kBlock; ++i) {
                spreadOf(samples_[i]);
            }
        }
    });
    std::array<ChannelStatistics, kTrendChannels> result;
    result[index(TrendChannel::Heading)] = spread.result();
    for (std::size_t c = 1; c < kTrendChannels; ++c) {
        result[c] = linear[c].result();
    }
    return result;
}

std::vector<std::string> TrendView::statisticsLines() const {
    return statisticsLines(statistics(shownRange()));
}

std::vector<std::string>
TrendView::statisticsLines(const std::array<ChannelStatistics, kTrendChannels>& figures) const {
    std::vector<std::string> lines;
    for (std::size_t c = 0; c < kTrendChannels; ++c) {
        if (shown_[c]) {
            lines.push_back(statisticsLine(channels_[c], figures[c]));
        }
    }
    return lines;
}

void TrendView::setOpen(bool open) {
    if (open_ == open) {
        return;
    }
    open_ = open;
    // A view opened again shows what came while it was closed, at once.
    lastDraw_.reset();
    ++revision_;
}

std::optional<TrendClock::duration> TrendView::drawWait(TrendClock::time_point now) const {
    // Equal revisions mean the last draw already shows the present state, so there is nothing to
    // wait for.
    if (!open_ || drawnRevision_ == revision_) {
        return std::nullopt;
    }
    if (!lastDraw_ || now - *lastDraw_ >= kDrawInterval) {
        return TrendClock::duration::zero();
    }
    // With a change 15 ms after the last draw, 25 ms remain. Further changes in that time share
    // the same draw.
    return kDrawInterval - (now - *lastDraw_);
}

void TrendView::drawn(TrendClock::time_point now) {
    // Later changes move revision_ past this value and make the view due again. Without this call
    // drawWait() would go on asking for a draw.
    drawnRevision_ = revision_;
    lastDraw_ = now;
}

std::string fixedText(double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    std::string written(buffer.data(), result.ptr);
    // Text made up of nothing but these characters is a rounded zero: "-0.00" loses its sign,
    // while "-0.01" has a 1 and keeps it.
    if (written.starts_with('-') && written.find_first_not_of("-0.") == std::string::npos) {
        written.erase(0, 1);
    }
    return written;
}

std::string statisticsLine(const TrendChannelInfo& channel, const ChannelStatistics& s) {
    std::string line(channel.name);
    const auto figure = [&](std::string_view caption, double value, int decimals, bool angle) {
        line += caption;
        if (s.count == 0) {
            line += text::kNoFigure;
            return;
        }
        // A heading that rounds up to 360 is 0, as on the dial.
        if (angle &&
            std::round(value * std::pow(10.0, decimals)) >= 360 * std::pow(10.0, decimals)) {
            value = 0;
        }
        line += fixedText(value, decimals);
    };
    const bool heading = channel.axis == TrendAxis::Heading;
    figure(text::kMean, s.mean, channel.decimals + 1, heading);
    // The deviation is a width, not a direction, so it is not turned into 0 at 360.
    figure(text::kDeviation, s.deviation, channel.decimals + 1, false);
    figure(text::kMinimum, s.minimum, channel.decimals, heading);
    figure(text::kMaximum, s.maximum, channel.decimals, heading);
    line += text::kFramesOpen;
    line += std::to_string(s.count);
    line += text::kFramesClose;
    return line;
}

} // namespace compass
