// The health strip on a scripted clock: what it says of the line, and when
// the readouts are old.
#include "console_core/health_strip.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace compass {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Every time in these tests is an offset from here. It lies 1000 s after the clock's epoch, so no
// step falls on the value of a default-constructed time point.
const LineClock::time_point t0 = LineClock::time_point{} + 1000s;

// Good: a plausible frame; Odd: a frame whose reading no module sends.
enum class Ev { Open, Good, Odd, Bad, Tick, Lost, Close, Rate };

struct Step {
    Ev event;
    int atMs;
    int baud = 9600; // for Open and Rate
};

// What the strip must show after the last step. An empty string means the text must be empty, not
// that it goes unchecked.
struct Expect {
    std::string rate, counts, warning;
    bool stale;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    Expect after;
};

// Frames every `everyMs` from `fromMs` up to but not including `toMs`.
std::vector<Step> frames(Ev kind, int fromMs, int toMs, int everyMs) {
    std::vector<Step> steps;
    // With the end left out, 100 to 2500 every 100 ms gives steps at 100, 200 and so on to 2400:
    // the 24 errors that many cases expect.
    for (int at = fromMs; at < toMs; at += everyMs) {
        steps.push_back({kind, at});
    }
    return steps;
}

// Puts the parts one after the other without sorting by time, and the test plays them in that
// order. In the first case the bad read at 4000 ms therefore reaches the strip after the good
// frame at 5000 ms.
std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const std::string kSilent = "2 秒未收到数据: 请检查串口号、接线和模块电源";
// For cases opened at the default rate; those at 38400 or 19200 spell the text out, since it names
// the rate in use.
const std::string kWrongAt9600 = "收到数据但没有完整帧: 请检查波特率 (当前 9600) 和模块类型";

// The expected rate is the good frames of the last two seconds divided by two. With a tick at 4000
// ms, 99 frames from 2010 to 2990 and 50 from 3000 to 3980 make 149, so 74.5; the frame at exactly
// 2000 ms is already out. The divisor stays two seconds on a port just opened: 9 frames in the
// first half second show 4.5. The counts, in contrast, run from the last opening.
const Case kCases[] = {
    {"FramesAtAGoodRate",
     join({{{Ev::Open, 0}}, frames(Ev::Good, 10, 5010, 10), {{Ev::Bad, 4000}, {Ev::Tick, 5005}}}),
     {"帧率: 100.0 帧/秒", "正确: 500  错误: 1", "", false}},
    {"TheRateIsTakenOverTheLastTwoSeconds",
     join({{{Ev::Open, 0}},
           frames(Ev::Good, 0, 3000, 10),
           frames(Ev::Good, 3000, 4000, 20),
           {{Ev::Tick, 4000}}}),
     {"帧率: 74.5 帧/秒", "正确: 350  错误: 0", "", false}},
    {"NothingAtAll", {{Ev::Open, 0}, {Ev::Tick, 1999}}, {"", "正确: 0  错误: 0", "", false}},
    {"NothingAtAllForTwoSeconds",
     {{Ev::Open, 0}, {Ev::Tick, 1000}, {Ev::Tick, 2000}},
     {"", "正确: 0  错误: 0", kSilent, true}},
    {"ALineThatWentQuiet",
     join({{{Ev::Open, 0}}, frames(Ev::Good, 0, 1000, 50), {{Ev::Tick, 3100}}}),
     {"", "正确: 20  错误: 0", kSilent, true}},
    {"BytesButNoFrameAtAWrongRate",
     join({{{Ev::Open, 0, 38400}}, frames(Ev::Bad, 100, 2500, 100), {{Ev::Tick, 2500}}}),
     {"", "正确: 0  错误: 24", "收到数据但没有完整帧: 请检查波特率 (当前 38400) 和模块类型", true}},
    {"TheWarningNamesTheRateNowSet",
     join({{{Ev::Open, 0}},
           frames(Ev::Bad, 100, 2500, 100),
           {{Ev::Rate, 2400, 19200}},
           {{Ev::Tick, 2500}}}),
     {"", "正确: 0  错误: 24", "收到数据但没有完整帧: 请检查波特率 (当前 19200) 和模块类型", true}},
    // At a wrong rate a read now and then passes for a frame.
    {"OneGoodFrameAmongTheRestKeepsTheWarning",
     join({{{Ev::Open, 0}}, frames(Ev::Bad, 100, 2500, 100), {{Ev::Tick, 2500}, {Ev::Good, 2600}}}),
     {"", "正确: 1  错误: 24", kWrongAt9600, true}},
    {"GoodFramesThatOutnumberTheRestClearTheWarning",
     join({{{Ev::Open, 0}},
           frames(Ev::Bad, 100, 2500, 100),
           {{Ev::Tick, 2500}},
           frames(Ev::Good, 2600, 4000, 50),
           {{Ev::Tick, 4000}}}),
     {"帧率: 14.0 帧/秒", "正确: 28  错误: 24", "", false}},
    {"TheReadoutsAreLiveOnceTheWarningEnds",
     join({{{Ev::Open, 0}},
           frames(Ev::Bad, 100, 2500, 100),
           {{Ev::Tick, 2500}},
           frames(Ev::Good, 2600, 2800, 50),
           {{Ev::Tick, 4450}}}),
     {"帧率: 2.0 帧/秒", "正确: 4  错误: 24", "", false}},
    {"TheNextGoodFrameClearsTheSilentWarning",
     {{Ev::Open, 0}, {Ev::Tick, 2000}, {Ev::Good, 2100}},
     {"帧率: 0.5 帧/秒", "正确: 1  错误: 0", "", false}},
    {"AFirstReadCutShortRaisesNoWarning",
     join({{{Ev::Open, 0}, {Ev::Bad, 5}}, frames(Ev::Good, 50, 500, 50), {{Ev::Tick, 500}}}),
     {"帧率: 4.5 帧/秒", "正确: 9  错误: 1", "", false}},
    {"ImplausibleFramesCountApart",
     join({{{Ev::Open, 0, 38400}},
           frames(Ev::Bad, 100, 2500, 100),
           {{Ev::Odd, 150}, {Ev::Odd, 1150}, {Ev::Tick, 2500}}}),
     {"", "正确: 0  错误: 24  可疑: 2",
      "收到数据但没有完整帧: 请检查波特率 (当前 38400) 和模块类型", true}},
    // The legacy protocol has no checksum: every read of the frame length passes.
    {"ImplausibleFramesAreNoGoodFrames",
     join({{{Ev::Open, 0}}, frames(Ev::Odd, 100, 2500, 100), {{Ev::Good, 2550}, {Ev::Tick, 2600}}}),
     {"", "正确: 1  错误: 0  可疑: 24", kWrongAt9600, true}},
    {"ReopeningCountsAnew",
     join({{{Ev::Open, 0}},
           frames(Ev::Good, 0, 1000, 10),
           {{Ev::Close, 1000}, {Ev::Open, 1100}},
           frames(Ev::Good, 1100, 1200, 10),
           {{Ev::Tick, 1200}}}),
     {"帧率: 5.0 帧/秒", "正确: 10  错误: 0", "", false}},
    {"AClosedPortSaysNothingOfTheLine",
     join({{{Ev::Open, 0}}, frames(Ev::Good, 0, 1000, 10), {{Ev::Close, 1000}, {Ev::Tick, 9000}}}),
     {"", "", "", false}},
    {"ALostPortMakesTheReadoutsOld",
     join({{{Ev::Open, 0}}, frames(Ev::Good, 0, 1000, 10), {{Ev::Lost, 1000}, {Ev::Tick, 1100}}}),
     {"", "", "", true}},
    {"OldUntilTheNextGoodFrameAfterTheLoss",
     join({{{Ev::Open, 0}},
           frames(Ev::Good, 0, 1000, 10),
           {{Ev::Lost, 1000}, {Ev::Open, 5000}, {Ev::Bad, 5100}, {Ev::Tick, 5200}}}),
     {"", "正确: 0  错误: 1", "", true}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would print the case as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class HealthStripCase : public ::testing::TestWithParam<Case> {};

// Plays a case's steps into a fresh strip and compares the four results once, after the last step.
// States in between are not checked, so a case that is about a moment must end there.
TEST_P(HealthStripCase, Texts) {
    const Case& c = GetParam();
    HealthStrip strip;
    const CommonReading reading;
    CommonReading odd;
    // 360.00 in hundredths, a full turn. It is the one difference between an odd frame and a good
    // one here, so this value alone must move a frame from the good count to the suspect one.
    odd.headingHundredths = 36000;
    const std::array<std::uint8_t, 1> bytes{};
    // Holds the rate last set by Open or Rate, since the steps for Lost and Close carry only the
    // default 9600.
    int baud = 9600;
    for (const Step& step : c.steps) {
        const LineClock::time_point at = t0 + Ms(step.atMs);
        switch (step.event) {
        case Ev::Open:
            baud = step.baud;
            strip.portChanged({PortEvent::Opened, baud, at});
            break;
        case Ev::Good:
            strip.accepted(AcceptedReading(at, reading, reading, bytes));
            break;
        case Ev::Odd:
            strip.accepted(AcceptedReading(at, odd, odd, bytes));
            break;
        case Ev::Bad:
            strip.rejected({Rejection::Kind::Length, 24, at, {}});
            break;
        case Ev::Tick:
            strip.tick(at);
            break;
        case Ev::Lost:
            strip.portChanged({PortEvent::Lost, baud, at});
            break;
        case Ev::Close:
            strip.portChanged({PortEvent::Closed, baud, at});
            break;
        case Ev::Rate:
            baud = step.baud;
            strip.portChanged({PortEvent::RateChanged, baud, at});
            break;
        }
    }
    EXPECT_EQ(strip.rateText(), c.after.rate);
    EXPECT_EQ(strip.countsText(), c.after.counts);
    EXPECT_EQ(strip.warning(), c.after.warning);
    // Checked apart from the texts, because these do not settle it: a port closed by hand and a
    // lost port both leave all three empty, yet only the lost one makes the readouts old.
    EXPECT_EQ(strip.readoutsStale(), c.after.stale);
}

// The name becomes part of the test's name, so each case needs a unique one of letters and digits,
// without spaces.
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// ValuesIn() copies the table while the program's globals are being set up, so this has to stand
// below kCases in the file.
INSTANTIATE_TEST_SUITE_P(Line, HealthStripCase, ::testing::ValuesIn(kCases), caseName);

TEST(HealthStrip, NoticeAndRecordStayUntilTheyChange) {
    HealthStrip strip;
    strip.portChanged({PortEvent::Opened, 9600, t0});
    strip.showNotice("串口已重新连接");
    strip.recordWritten({"QM7160记录数据.txt", 112});
    std::uint64_t revision = strip.revision();
    // Nothing has arrived since the port opened, so this tick raises the silent warning, and that
    // is what must raise the revision.
    strip.tick(t0 + 5s); // the line warning changes; the notice does not
    EXPECT_EQ(strip.warning(), kSilent);
    EXPECT_EQ(strip.notice(), "串口已重新连接");
    EXPECT_EQ(strip.noticeTone(), NoticeTone::Normal);
    EXPECT_EQ(strip.recordText(), "记录: QM7160记录数据.txt  112 行");
    EXPECT_GT(strip.revision(), revision);

    revision = strip.revision();
    // The same warning still holds a second later. A revision that rose on every tick would make
    // whoever compares it redraw for nothing.
    strip.tick(t0 + 6s);
    EXPECT_EQ(strip.revision(), revision) << "nothing shown changed";

    strip.showNotice("角度补偿未完成: 数据行数 12 少于系数个数 13", NoticeTone::Alert);
    EXPECT_EQ(strip.notice(), "角度补偿未完成: 数据行数 12 少于系数个数 13");
    EXPECT_EQ(strip.noticeTone(), NoticeTone::Alert);
    EXPECT_GT(strip.revision(), revision);
    strip.clearNotice();
    EXPECT_EQ(strip.notice(), "");
}

// A port notice goes with the next close or open of the port, by hand or by
// itself, and after ten seconds; a new rate keeps it.
TEST(HealthStrip, APortNoticeEndsAtTheNextCloseOrOpenOrAfterTenSeconds) {
    const struct {
        PortEvent event;
        bool ends;
    } cases[] = {{PortEvent::Closed, true},
                 {PortEvent::Opened, true},
                 {PortEvent::Lost, true},
                 {PortEvent::Reopened, true},
                 {PortEvent::RateChanged, false}};
    for (const auto& c : cases) {
        HealthStrip strip;
        strip.portChanged({PortEvent::Opened, 9600, t0});
        // Shown at 1 s and put to the event at 6 s, the notice is five seconds old, so only the
        // event can end it and not its age.
        strip.showPortNotice("串口已重新连接", NoticeTone::Normal, t0 + 1s);
        strip.tick(t0 + 5s);
        ASSERT_EQ(strip.notice(), "串口已重新连接");
        strip.portChanged({c.event, 9600, t0 + 6s});
        EXPECT_EQ(strip.notice().empty(), c.ends) << static_cast<int>(c.event);
    }

    HealthStrip strip;
    strip.portChanged({PortEvent::Opened, 9600, t0});
    strip.showPortNotice("未找到波特率: 各波特率都没有完整帧, 请检查模块类型和接线",
                         NoticeTone::Alert, t0);
    // The limit is exact: at 9999 ms the notice is still there, at 10 s it is gone and its tone is
    // back to Normal.
    strip.tick(t0 + 9999ms);
    EXPECT_EQ(strip.noticeTone(), NoticeTone::Alert);
    EXPECT_FALSE(strip.notice().empty());
    // The silent warning is up since the tick before, so the rise checked below comes from the end
    // of the notice.
    const std::uint64_t revision = strip.revision();
    strip.tick(t0 + 10s);
    EXPECT_EQ(strip.notice(), "");
    EXPECT_EQ(strip.noticeTone(), NoticeTone::Normal);
    EXPECT_GT(strip.revision(), revision);

    // Another kind of notice in its place lives by its own rule.
    strip.showPortNotice("串口已重新连接", NoticeTone::Normal, t0 + 11s);
    // Replacing the notice must drop the old deadline too: the port notice of 11 s would have
    // ended with the close at 12 s or, by age, at 21 s.
    strip.showNotice("角度补偿未完成: 数据行数 12 少于系数个数 13", NoticeTone::Alert,
                     NoticeLife::FactoryStep);
    strip.portChanged({PortEvent::Closed, 9600, t0 + 12s});
    strip.tick(t0 + 30s);
    EXPECT_EQ(strip.notice(), "角度补偿未完成: 数据行数 12 少于系数个数 13");
}

TEST(HealthStrip, AFactoryNoticeEndsAtTheNextCaptureOrUpload) {
    HealthStrip strip;
    strip.showNotice("角度补偿未完成: 数据行数 12 少于系数个数 13", NoticeTone::Alert,
                     NoticeLife::FactoryStep);
    // endNotice() ends a notice only when the life it is given is that of the notice shown, so
    // these two calls must change nothing.
    strip.endNotice(NoticeLife::Port);
    strip.endNotice(NoticeLife::UntilNext);
    EXPECT_EQ(strip.notice(), "角度补偿未完成: 数据行数 12 少于系数个数 13");
    strip.endNotice(NoticeLife::FactoryStep);
    EXPECT_EQ(strip.notice(), "");
}

// "检测波特率" while bytes come without good frames, and while the search runs.
TEST(HealthStrip, OffersTheBaudSearchWhileTheRateSeemsWrong) {
    HealthStrip strip;
    EXPECT_FALSE(strip.offersBaudSearch());
    strip.portChanged({PortEvent::Opened, 9600, t0});
    strip.tick(t0 + 2s);
    EXPECT_EQ(strip.warning(), kSilent);
    EXPECT_FALSE(strip.offersBaudSearch()) << "a module that sends nothing has no rate to find";

    // One rejected read is enough to turn silence into a wrong rate, as there is no good frame to
    // outweigh it.
    strip.rejected({Rejection::Kind::Length, 7, t0 + 2100ms, {}});
    strip.tick(t0 + 2200ms);
    EXPECT_TRUE(strip.wrongRate());
    EXPECT_TRUE(strip.offersBaudSearch());

    // The search reopens the port: its warning is gone, its button stays.
    strip.setBaudSearchRunning(true);
    // A running search does not offer the button by itself; the port must be open as well.
    strip.portChanged({PortEvent::Closed, 38400, t0 + 2300ms});
    EXPECT_FALSE(strip.offersBaudSearch()) << "closed";
    // Opening starts the two seconds anew, so no warning is due yet and the button rests on the
    // running search alone. Once that flag is cleared, nothing is left to offer it.
    strip.portChanged({PortEvent::Opened, 38400, t0 + 2300ms});
    EXPECT_EQ(strip.warning(), "");
    EXPECT_TRUE(strip.offersBaudSearch());
    strip.setBaudSearchRunning(false);
    EXPECT_FALSE(strip.offersBaudSearch());
}

} // namespace
} // namespace compass
