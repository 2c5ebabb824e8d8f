#pragma once

#include "console_core/reading_sink.h"
#include "protocol/protocol_description.h"
#include "trend_view/channel_statistics.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compass {

using TrendClock = LineClock;

// The channels the trend view plots, in the order of their check boxes.
enum class TrendChannel { Heading, TiltX, TiltY, FieldX, FieldY, FieldZ, Temperature };
inline constexpr std::size_t kTrendChannels = 7;

// The plots the channels share: the fields one axis, the tilts another.
enum class TrendAxis { Heading, Tilt, Field, Temperature };

struct TrendChannelInfo {
    std::string_view name; // as its check box and its statistics line say it
    TrendAxis axis;
    int decimals; // the readout's; the mean and the deviation get one more
};

// The channels' names and axes; the tilts are named as the console's
// window names them ("X 轴角度" and "Y 轴角度", or "R 轴角度" and "P 轴角度").
std::array<TrendChannelInfo, kTrendChannels> trendChannels(std::string_view tiltX,
                                                           std::string_view tiltY);

// The spans to choose from.
enum class TrendSpan { Seconds10, Seconds60, Minutes10 };
std::chrono::seconds spanLength(TrendSpan span);

// One plausible good frame as the view keeps it.
struct TrendSample {
    TrendClock::time_point arrival;
    std::array<double, kTrendChannels> values{}; // by TrendChannel
    double headingSine = 0;                      // for the heading's mean around the circle
    double headingCosine = 0;
    std::uint64_t sequence = 0; // the reads the view had heard, this one included
    // The frame itself, for the rows of an export.
    std::array<std::uint8_t, 32> bytes{};
    std::uint8_t length = 0;
};

// A span of time in seconds since the view's epoch (its first frame).
struct TrendRange {
    double from = 0;
    double to = 0;
    friend bool operator==(const TrendRange&, const TrendRange&) = default;
};

// The trend view without a display: one more sink of the console's readings.
// It keeps every plausible good frame of the last 10 minutes (at most
// kMostSamples), and says what the plots show, the span shown and what the
// figures under them are. Live, the span shown is the chosen span up to the
// newest frame; paused, it takes no frame and shows what it held, and the
// span follows the zoom and drag of the plots. Closed, it still takes its
// frames, so that it opens on the last 10 minutes.
class TrendView final : public ReadingSink {
public:
    static constexpr std::chrono::minutes kKept{10};
    // 10 minutes at 200 frames a second, more than a line at 38400 baud carries.
    static constexpr std::size_t kMostSamples = 120'000;
    static constexpr TrendClock::duration kDrawInterval = std::chrono::milliseconds(40);

    TrendView(const ProtocolDescription& protocol, std::string_view tiltX, std::string_view tiltY);

    void accepted(const AcceptedReading& reading) override;
    void rejected(const RejectedRead& read) override;

    const std::array<TrendChannelInfo, kTrendChannels>& channels() const { return channels_; }
    const ProtocolDescription& protocol() const { return protocol_; }

    // The frames kept, oldest first.
    const std::deque<TrendSample>& samples() const { return samples_; }
    // Every frame taken, the dropped ones included: a plot that holds the
    // first `taken` needs only the rest.
    std::uint64_t taken() const { return taken_; }
    // A sample's place on the time axis.
    double secondsOf(const TrendSample& sample) const;
    // The point of the time axis' origin: the newest frame, live; the newest
    // at the pause, paused.
    double newestSeconds() const;

    TrendSpan span() const { return span_; }
    void setSpan(TrendSpan span);

    bool shown(TrendChannel channel) const { return shown_[static_cast<std::size_t>(channel)]; }
    void setShown(TrendChannel channel, bool shown);

    bool paused() const { return paused_; }
    void pause();
    void resume();
    // The span the plots show: the chosen span up to the newest frame, or
    // when paused, the plots' range as the zoom and drag leave it.
    TrendRange shownRange() const;
    // Paused only: the zoom or a drag of the plots.
    void setShownRange(TrendRange range);

    // Of each channel over `range`.
    std::array<ChannelStatistics, kTrendChannels> statistics(TrendRange range) const;
    // The lines under the plots: one for each shown channel, over the span
    // shown («航向: 平均 35.41  标准差 0.08  最小 35.2  最大 35.6  (5210 帧)»).
    std::vector<std::string> statisticsLines() const;
    // The same of figures already had over the span shown.
    std::vector<std::string>
    statisticsLines(const std::array<ChannelStatistics, kTrendChannels>& figures) const;

    // The frames of the span shown.
    std::pair<std::deque<TrendSample>::const_iterator, std::deque<TrendSample>::const_iterator>
    samplesIn(TrendRange range) const;

    // Opened and closed by F3 and its button in the strip.
    bool open() const { return open_; }
    void setOpen(bool open);
    void toggleOpen() { setOpen(!open_); }

    // How long until the view is to be drawn: none while it is closed or
    // shows what it holds, zero when now, otherwise the rest of the draw
    // interval since the last draw.
    std::optional<TrendClock::duration> drawWait(TrendClock::time_point now) const;
    void drawn(TrendClock::time_point now);
    std::uint64_t revision() const { return revision_; }

private:
    // The figures of kBlock frames in a row, so that a span's statistics
    // go over the frames at its ends only and take those between from their
    // blocks: every draw of a 10-minute span would otherwise go over 51,000
    // frames twice.
    static constexpr std::size_t kBlock = 128;
    struct Block {
        std::array<LinearStatistics, kTrendChannels> linear; // the heading's unused
        double sines = 0;
        double cosines = 0;
        TurnSummary turns; // the headings'
    };
    void dropBefore(TrendClock::time_point oldest);
    void dropFront();
    void summarizeNewestBlock();
    // The number of the frame at samples_[0], counting every frame taken from 0.
    std::uint64_t frontNumber() const { return taken_ - samples_.size(); }

    const ProtocolDescription& protocol_;
    std::array<TrendChannelInfo, kTrendChannels> channels_;
    std::deque<TrendSample> samples_;
    std::deque<Block> blocks_; // of frames kept whole, in a row
    std::uint64_t firstBlock_ =
        0; // the number of blocks_.front(): its frames from firstBlock_ * kBlock
    std::optional<TrendClock::time_point> epoch_;
    std::uint64_t taken_ = 0;
    std::uint64_t reads_ = 0;
    TrendSpan span_ = TrendSpan::Seconds60;
    std::array<bool, kTrendChannels> shown_{true, true, true, true, true, true, true};
    bool paused_ = false;
    TrendRange pausedRange_;
    bool open_ = false;
    std::uint64_t revision_ = 0;
    std::uint64_t drawnRevision_ = 0;
    std::optional<TrendClock::time_point> lastDraw_;
};

// A channel's line under the plots.
std::string statisticsLine(const TrendChannelInfo& channel, const ChannelStatistics& statistics);

// A number with `decimals` after the point, a full stop whatever the locale,
// and no minus sign on a value that rounds to zero.
std::string fixedText(double value, int decimals);

} // namespace compass
