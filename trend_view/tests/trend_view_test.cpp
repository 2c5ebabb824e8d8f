/*
 * Builds module samples, encodes and decodes them as real frames and hands them to a view at
 * arrival times the tests choose, then checks what the view keeps, computes, offers for drawing
 * and exports. Times are offsets from one fixed start, so nothing depends on the real clock and
 * the expected seconds can be worked out by hand. Each view test makes its own view and a feed
 * bound to it; the order of the calls matters, as each read moves the view's sequence on.
 * Statistics are checked against hand-worked figures and against a plain pass over the frames.
 */
#include "console_common/whole_file.h"
#include "protocol25/description.h"
#include "test_folder.h"
#include "trend_view/trend_export.h"
#include "trend_view/trend_view.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace compass {
namespace {

using namespace std::chrono_literals;

// The view counts its seconds from the first frame, which the tests put here, so a frame at kStart
// + 4s reads as 4.0.
const TrendClock::time_point kStart = TrendClock::time_point{} + 1000s;

// A console's stream, cut down: frames of the addressed protocol, decoded as
// the console decodes them, handed to the view at their arrival.
class Feed {
public:
    explicit Feed(TrendView& view) : view_(view) {}

    // The round trip through bytes gives the view what a port would deliver. std::get throws if
    // the read is not accepted, so a sample must at least decode; implausible values do get this
    // far, and it is the view that leaves them out.
    void frame(TrendClock::time_point at, ModuleSample sample) {
        const ByteBuffer bytes = addressedProtocol().encode(sample);
        const CheckedRead read = acceptRead(addressedProtocol(), bytes);
        const DecodedFrame& decoded = std::get<DecodedFrame>(read);
        view_.accepted(AcceptedReading(at, decoded.common, decoded.common, bytes));
    }
    // Stands for a read that gave no frame: it adds no sample but still uses up a sequence number.
    void rejected(TrendClock::time_point at) {
        view_.rejected(RejectedRead{Rejection::Kind::Length, 7, at, {}});
    }

private:
    TrendView& view_;
};

// Sets the heading alone, in hundredths of a degree: 35990 is 359.9 degrees. The other fields keep
// their defaults.
ModuleSample heading(std::uint16_t hundredths) {
    ModuleSample s;
    s.headingHundredths = hundredths;
    return s;
}

TEST(TrendView, TakesPlausibleFramesOnlyAndKeepsTheLastTenMinutes) {
    TrendView view(addressedProtocol(), "X 轴角度", "Y 轴角度");
    Feed feed(view);
    feed.frame(kStart, heading(100));
    feed.rejected(kStart + 1s);
    ModuleSample wrongRate = heading(100);
    // 4000 thousandths of a radian is about 229 degrees.
    wrongRate.tiltX = 4000; // past half a turn: no module says so
    feed.frame(kStart + 2s, wrongRate);
    feed.frame(kStart + 3s, heading(36500)); // past 360 degrees
    feed.frame(kStart + 4s, heading(200));
    ASSERT_EQ(view.samples().size(), 2u);
    // Every read counts, so the rows show where frames were left out.
    EXPECT_EQ(view.samples()[0].sequence, 1u);
    // The reads number 1 (kept), 2 (rejected), 3 and 4 (implausible) and 5 (kept), so the gap in
    // the sequence is the three left out.
    EXPECT_EQ(view.samples()[1].sequence, 5u);
    EXPECT_DOUBLE_EQ(view.secondsOf(view.samples()[1]), 4.0);

    // Eleven minutes on, one frame a second: the oldest minute is gone.
    for (int s = 5; s <= 11 * 60; ++s) {
        feed.frame(kStart + std::chrono::seconds(s), heading(300));
    }
    // The loop adds 660 - 4 = 656 frames to the two before it. taken() counts every frame ever
    // taken, so it does not fall when old samples are dropped.
    EXPECT_EQ(view.taken(), 2u + 11 * 60 - 4);
    // The newest frame is at 660 s and ten minutes are kept, so the frame exactly 600 s older is
    // still held.
    EXPECT_DOUBLE_EQ(view.secondsOf(view.samples().front()), 60.0);
    EXPECT_DOUBLE_EQ(view.newestSeconds(), 660.0);
}

TEST(TrendView, StatisticsOverTheSpanShownForTheChannelsShown) {
    TrendView view(addressedProtocol(), "X 轴角度", "Y 轴角度");
    Feed feed(view);
    // Two minutes at 10 frames a second: the first minute at heading 359.9
    // and 0.1 in turn, the second at 10.0 and 10.2, the tilts and the field
    // rising with the frames.
    for (int n = 0; n < 1200; ++n) {
        // Even frames get the first-named odd-looking pair's larger raw value only in the first
        // minute: 359.9 then 0.1, and afterwards 10.0 then 10.2. Frame 599, at 59.9 s, is odd and
        // so reads 0.1.
        ModuleSample s = heading(n < 600 ? (n % 2 ? 10 : 35990) : (n % 2 ? 1020 : 1000));
        s.tiltX = static_cast<std::int16_t>(n % 10); // thousandths of a radian
        s.fieldZ = 5243;                             // 0.4 units
        s.temperature = static_cast<std::int8_t>(n < 600 ? 20 : 30);
        feed.frame(kStart + n * 100ms, s);
    }
    // The span has not been set, so this is the default of a minute back from the newest frame,
    // number 1199 at 119.9 s.
    const TrendRange last = view.shownRange();
    EXPECT_DOUBLE_EQ(last.to, 119.9);
    EXPECT_DOUBLE_EQ(last.from, 59.9);
    auto figures = view.statistics(last);
    const auto& h = figures[static_cast<std::size_t>(TrendChannel::Heading)];
    EXPECT_EQ(h.count, 601u); // 59.9 s included
    // One frame of the first minute and 600 of the second. The wider tolerance is needed because a
    // mean around the circle differs slightly from this arithmetic one when the headings are not
    // all alike.
    EXPECT_NEAR(h.mean, (0.1 + 300 * 10.0 + 300 * 10.2) / 601, 1e-3);
    EXPECT_NEAR(h.minimum, 0.1, 1e-9) << "59.9 s still shows its 0.1";
    EXPECT_NEAR(h.maximum, 10.2, 1e-9);
    const auto& t = figures[static_cast<std::size_t>(TrendChannel::Temperature)];
    // Frame 599 is the only one at 20 degrees; the 600 after it are at 30.
    EXPECT_NEAR(t.mean, (20.0 + 600 * 30.0) / 601, 1e-9);

    // The first minute alone: the heading averages to 0 around the circle.
    figures = view.statistics({0, 59.95});
    EXPECT_EQ(figures[0].count, 600u);
    // Compared as a turn, because a mean a hair below north reads as nearly 360, which a plain
    // difference from 0 would call wrong.
    EXPECT_LT(std::abs(turnDegrees(figures[0].mean, 0)), 1e-9) << figures[0].mean;
    // Every heading lies 0.1 to one side of north or the other, so the deviation is 0.1; plain
    // arithmetic on 359.9 and 0.1 would give about 180.
    EXPECT_NEAR(figures[0].deviation, 0.1, 1e-9);
    const auto& tilt = figures[static_cast<std::size_t>(TrendChannel::TiltX)];
    // The 600 frames are 60 whole runs of the counts 0 to 9, whose mean is 4.5, or about 0.258
    // degrees.
    EXPECT_NEAR(tilt.mean, 4.5 * 0.0573, 1e-4); // a count is 0.0573 degrees
    EXPECT_NEAR(figures[static_cast<std::size_t>(TrendChannel::FieldZ)].deviation, 0, 1e-12);

    view.setSpan(TrendSpan::Seconds10);
    EXPECT_DOUBLE_EQ(view.shownRange().from, 109.9);
    // A hidden channel has no line under the plots.
    view.setShown(TrendChannel::Heading, false);
    // With the heading hidden the X tilt comes first. The ten seconds from 109.9 to 119.9 hold 101
    // frames, as both ends count.
    const std::vector<std::string> lines = view.statisticsLines();
    ASSERT_EQ(lines.size(), kTrendChannels - 1);
    EXPECT_TRUE(lines.front().starts_with("X 轴角度: 平均 ")) << lines.front();
    EXPECT_TRUE(lines.back().ends_with("  (101 帧)")) << lines.back();
}

// The figures of a span as every frame of it gives them, one by one.
std::array<ChannelStatistics, kTrendChannels> figuresOfEveryFrame(const TrendView& view,
                                                                  TrendRange range) {
    // The reference for the test below: it visits each frame, with no shortcuts. The range's ends
    // come from the view's own samplesIn, so it is the arithmetic that is checked independently.
    const auto [first, last] = view.samplesIn(range);
    std::vector<double> headings;
    std::array<LinearStatistics, kTrendChannels> linear;
    for (auto s = first; s != last; ++s) {
        // Channel 0 is the heading and needs circular figures; the loops over the others therefore
        // start at 1.
        headings.push_back(s->values[0]);
        for (std::size_t c = 1; c < kTrendChannels; ++c) {
            linear[c].add(s->values[c]);
        }
    }
    std::array<ChannelStatistics, kTrendChannels> figures;
    figures[0] = circularStatistics(headings);
    for (std::size_t c = 1; c < kTrendChannels; ++c) {
        figures[c] = linear[c].result();
    }
    return figures;
}

TEST(TrendView, StatisticsOfASpanAreThoseOfEveryFrameOfIt) {
    TrendView view(addressedProtocol(), "X 轴角度", "Y 轴角度");
    Feed feed(view);
    // Twelve minutes at 5 frames a second, so that the first two are gone:
    // the heading wavers across north, then spins (a frame a seventh of a
    // turn on, so that the frames of a few seconds go all round), then
    // settles near south; the tilts and the field move on a large offset.
    const int frames = 12 * 60 * 5;
    // The last of the 3600 frames is at 719.8 s, so the oldest kept is at 119.8 s.
    for (int n = 0; n < frames; ++n) {
        const double t = n / 5.0;
        double degrees = 359.0 + 3 * std::sin(t / 7);
        if (t >= 400 && t < 500) {
            degrees = n * (360.0 / 7);
        } else if (t >= 500) {
            degrees = 180 + 0.5 * std::cos(t);
        }
        // The remainder is taken after rounding: 359.997 degrees rounds to 36000 hundredths, which
        // has to become 0 to be a plausible heading.
        ModuleSample s =
            heading(static_cast<std::uint16_t>(std::lround(wrapDegrees(degrees) * 100) % 36000));
        s.tiltX = static_cast<std::int16_t>(1200 + std::lround(5 * std::sin(t)));
        s.tiltY = static_cast<std::int16_t>(-800 + n % 3);
        s.fieldX = static_cast<std::int16_t>(2600 + std::lround(60 * std::sin(t / 10)));
        s.fieldY = static_cast<std::int16_t>(-950 + n % 11);
        s.fieldZ = 5243;
        s.temperature = static_cast<std::int8_t>(20 + n % 2);
        feed.frame(kStart + n * 200ms, s);
    }
    ASSERT_LT(view.samples().size(), static_cast<std::size_t>(frames)) << "the oldest went";
    const double front = view.secondsOf(view.samples().front());
    const double newest = view.newestSeconds();
    // The ranges are chosen for their edges: 600 s is exactly frame 3000, while 100 to 110 s lies
    // wholly before the oldest frame kept and so must give counts of zero.
    const struct {
        const char* name;
        TrendRange range;
    } cases[] = {
        {"all that is kept", {front, newest}},
        {"from before the oldest kept", {0, newest}},
        {"the last minute", {newest - 60, newest}},
        {"across north, its ends within blocks", {front + 13.3, front + 171.1}},
        {"the spin", {395.1, 505.7}},
        {"shorter than a block", {610.2, 614.6}},
        {"a single frame", {600, 600}},
        {"no frame at all", {100, 110}},
    };
    for (const auto& c : cases) {
        const auto figures = view.statistics(c.range);
        const auto expected = figuresOfEveryFrame(view, c.range);
        for (std::size_t ch = 0; ch < kTrendChannels; ++ch) {
            SCOPED_TRACE(std::string(c.name) + ", channel " + std::to_string(ch));
            EXPECT_EQ(figures[ch].count, expected[ch].count);
            if (ch == 0) {
                EXPECT_LT(std::abs(turnDegrees(figures[0].mean, expected[0].mean)), 1e-9);
                // The extremes of a heading are compared as turns too, since 359.99 and 0 are
                // neighbours.
                EXPECT_LT(std::abs(turnDegrees(figures[0].minimum, expected[0].minimum)), 1e-9);
                EXPECT_LT(std::abs(turnDegrees(figures[0].maximum, expected[0].maximum)), 1e-9);
            } else {
                // Means may differ in their last digits with the order of summing, hence a
                // tolerance; an extreme is one of the values itself and is held to a far tighter
                // comparison.
                EXPECT_NEAR(figures[ch].mean, expected[ch].mean, 1e-9);
                EXPECT_DOUBLE_EQ(figures[ch].minimum, expected[ch].minimum);
                EXPECT_DOUBLE_EQ(figures[ch].maximum, expected[ch].maximum);
            }
            EXPECT_NEAR(figures[ch].deviation, expected[ch].deviation, 1e-9);
        }
    }
}

TEST(TrendView, APausedViewTakesNothingAndShowsTheRangeItIsZoomedTo) {
    TrendView view(addressedProtocol(), "X 轴角度", "Y 轴角度");
    Feed feed(view);
    for (int n = 0; n <= 100; ++n) {
        feed.frame(kStart + n * 1s, heading(static_cast<std::uint16_t>(n * 100)));
    }
    view.setShownRange({10, 20}); // live: the span follows the newest frame
    // The zoom is ignored while live: the range stays the default minute up to 100 s.
    EXPECT_EQ(view.shownRange(), (TrendRange{40, 100}));

    view.pause();
    const std::uint64_t revision = view.revision();
    for (int n = 101; n <= 150; ++n) {
        feed.frame(kStart + n * 1s, heading(0));
    }
    // The 101 frames from 0 to 100 s were taken before the pause; the 50 after it are not.
    EXPECT_EQ(view.taken(), 101u);
    EXPECT_EQ(view.revision(), revision) << "nothing to draw anew";
    EXPECT_EQ(view.shownRange(), (TrendRange{40, 100}));
    view.setShownRange({10, 20});
    EXPECT_EQ(view.shownRange(), (TrendRange{10, 20}));
    const auto figures = view.statistics(view.shownRange());
    // Both ends count, so 10 to 20 s is 11 frames, with headings of 10 to 20 degrees and a mean of
    // 15.
    EXPECT_EQ(figures[0].count, 11u);
    EXPECT_NEAR(figures[0].mean, 15, 1e-9);
    view.setShownRange({20, 20}); // no span at all: kept as it was
    EXPECT_EQ(view.shownRange(), (TrendRange{10, 20}));

    view.resume();
    feed.frame(kStart + 151s, heading(500));
    EXPECT_EQ(view.taken(), 102u);
    // Resuming drops the zoomed range, and the span follows the newest frame again: 151 - 60 = 91.
    EXPECT_EQ(view.shownRange(), (TrendRange{91, 151}));
    // 101 reads before the pause, 50 during it and this one make 152.
    EXPECT_EQ(view.samples().back().sequence, 152u) << "the reads while paused count";
}

TEST(TrendView, DrawsAtMost25TimesASecondAndOnlyWhenOpenAndChanged) {
    TrendView view(addressedProtocol(), "X 轴角度", "Y 轴角度");
    Feed feed(view);
    feed.frame(kStart, heading(100));
    EXPECT_FALSE(view.drawWait(kStart)) << "closed";
    view.setOpen(true);
    ASSERT_TRUE(view.drawWait(kStart));
    EXPECT_EQ(*view.drawWait(kStart), TrendClock::duration::zero());
    // Tells the view that its present state is on screen; until something changes it then asks for
    // no draw.
    view.drawn(kStart);
    EXPECT_FALSE(view.drawWait(kStart + 1s)) << "nothing new";
    feed.frame(kStart + 10ms, heading(200));
    ASSERT_TRUE(view.drawWait(kStart + 10ms));
    // 25 draws a second are 40 ms apart, and 10 ms have passed since the last.
    EXPECT_EQ(*view.drawWait(kStart + 10ms), 30ms);
    EXPECT_EQ(*view.drawWait(kStart + 40ms), TrendClock::duration::zero());
}

TEST(TrendExport, TheSpanShownInCompassLogsColumns) {
    TrendView view(addressedProtocol(), "X 轴角度", "Y 轴角度");
    Feed feed(view);
    ModuleSample s = heading(3541);
    s.tiltX = -17;
    s.fieldX = 1000;
    s.temperature = -5;
    feed.frame(kStart, s);
    feed.rejected(kStart + 1s);
    feed.frame(kStart + 2s, heading(100));
    feed.frame(kStart + 3s, heading(200));
    // Ties the start on the arrival clock to a wall-clock instant, from which the rows get their
    // times.
    const logger::ArrivalClock clock(logger::WallClock::time_point{} + 1767202994s, kStart);
    const std::string csv = trendCsv(view, {0, 2.5}, clock);

    std::istringstream lines(csv);
    std::string header, first, second, more;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_FALSE(std::getline(lines, more)) << "the frame at 3 s is outside the span";
    EXPECT_EQ(header, "time,seq,status,address,heading,tilt_x,tilt_y,temperature,field_x,field_y,"
                      "field_z,cal_frame_count,cal_score");
    // The tilt of -17 thousandths of a radian is -0.974 degrees. The two calibration columns stay
    // empty, hence the commas at the end.
    EXPECT_TRUE(first.find(",1,0,1,35.41,-0.974,0.000,-5,0.07629,0.00000,0.00000,,") !=
                std::string::npos)
        << first;
    // The instant is late on one day in UTC and already the next day further east, so either date
    // is accepted.
    EXPECT_TRUE(first.starts_with("2025-12-31T") || first.starts_with("2026-01-01T")) << first;
    // The rejected read was number 2, so the second row carries 3.
    EXPECT_TRUE(second.find(",3,0,1,1.00,") != std::string::npos) << second;
}

TEST(TrendExport, AFileIsWrittenWholeOrNotAtAll) {
    testing::TestFolder folder;
    const std::filesystem::path file = folder.path() / "趋势.csv";
    ASSERT_TRUE(replaceWholeFile(file, "a,b\n1,2\n"));
    ASSERT_TRUE(replaceWholeFile(file, "a\n")) << "an existing file is written anew";
    std::ifstream in(file);
    std::stringstream read;
    read << in.rdbuf();
    // The second text is shorter than the first, so anything left over from the old file would
    // show here.
    EXPECT_EQ(read.str(), "a\n");

    // A link is not followed; a missing folder is a failure, said.
    std::filesystem::create_symlink(file, folder.path() / "link.csv");
    EXPECT_FALSE(replaceWholeFile(folder.path() / "link.csv", "x"));
    // The parent folder does not exist and is not created for the caller.
    const IoStatus missing = replaceWholeFile(folder.path() / "no" / "such.csv", "x");
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.error().empty());
}

} // namespace
} // namespace compass
