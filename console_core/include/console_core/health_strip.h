#pragma once

#include "console_core/reading_sink.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

// The texts of the health strip, in one place.
namespace health_text {
inline constexpr std::string_view kRatePrefix = "帧率: ";
inline constexpr std::string_view kRateUnit = " 帧/秒";
inline constexpr std::string_view kGoodPrefix = "正确: ";
inline constexpr std::string_view kBadPrefix = "  错误: ";
inline constexpr std::string_view kImplausiblePrefix = "  可疑: ";
inline constexpr std::string_view kRecordPrefix = "记录: ";
inline constexpr std::string_view kRecordUnit = " 行";
inline constexpr std::string_view kSilent = "2 秒未收到数据: 请检查串口号、接线和模块电源";
inline constexpr std::string_view kNoFrameBefore = "收到数据但没有完整帧: 请检查波特率 (当前 ";
inline constexpr std::string_view kNoFrameAfter = ") 和模块类型";
inline constexpr std::string_view kReconnected = "串口已重新连接";
inline constexpr std::string_view kAnotherDevice = "另一个设备占用了串口名: 未打开";
inline constexpr std::string_view kDetectBaud = "检测波特率";
inline constexpr std::string_view kDetectingBefore = "正在检测波特率: ";
inline constexpr std::string_view kDetectingAfter = " …";
inline constexpr std::string_view kFoundBefore = "波特率为 ";
inline constexpr std::string_view kFoundMiddle = ": 收到 ";
inline constexpr std::string_view kFoundAfter = " 个完整帧";
inline constexpr std::string_view kBaudNotFound =
    "未找到波特率: 各波特率都没有完整帧, 请检查模块类型和接线";
} // namespace health_text

enum class NoticeTone { Normal, Alert };

// How long a notice stays.
enum class NoticeLife {
    UntilNext, // until another notice
    Port,      // until the port next closes or opens, by hand or by itself; kPortNoticeFor at most
    FactoryStep, // until the next capture or upload
};

// The strip under a window's designed controls: how the line is doing, a
// notice from any part of the console, and the record being written. It
// hears the console's readings as a sink and is told the time by `tick`, so
// that a test can script the clock. Only a plausible frame is a good one
// here; a frame no module sends (see isPlausible) counts apart, as "可疑".
// Whether the readouts are old goes with it: they are while a warning shows,
// and once the port was lost until the next good frame.
class HealthStrip final : public ReadingSink {
public:
    // How long the line may be quiet, or without a good frame, before the
    // strip says so; also the span the frame rate is taken over.
    static constexpr LineClock::duration kHold = std::chrono::seconds(2);
    static constexpr LineClock::duration kPortNoticeFor = std::chrono::seconds(10);

    void accepted(const AcceptedReading& reading) override;
    void rejected(const RejectedRead& read) override;
    void portChanged(const PortNews& news) override;
    void recordWritten(const RecordNews& news) override;

    // The warnings and the rate as they stand at `now`.
    void tick(LineClock::time_point now);

    // Shown until the next notice or clearNotice(), and as `life` says
    // (not Port: a port notice is shown with showPortNotice).
    void showNotice(std::string text, NoticeTone tone = NoticeTone::Normal,
                    NoticeLife life = NoticeLife::UntilNext);
    // A notice about the port, shown from `at` on.
    void showPortNotice(std::string text, NoticeTone tone, LineClock::time_point at);
    void clearNotice();
    // Ends the notice shown if it has that life.
    void endNotice(NoticeLife life);

    // While the search for the module's rate runs, the strip keeps offering
    // its button, whatever the line does.
    void setBaudSearchRunning(bool running);

    // "帧率: 86.9 帧/秒" while frames come; empty otherwise.
    const std::string& rateText() const { return rateText_; }
    // "正确: 5209  错误: 4" while the port is open, "  可疑: 11" after it
    // once a frame no module sends came.
    const std::string& countsText() const { return countsText_; }
    // A red warning about the line; empty when there is none.
    const std::string& warning() const { return warning_; }
    // The warning shown says bytes come but no good frames.
    bool wrongRate() const { return wrongRate_; }
    // "检测波特率" is offered: while the rate seems wrong, and while the search runs.
    bool offersBaudSearch() const { return open_ && (wrongRate_ || searchRunning_); }
    const std::string& notice() const { return notice_; }
    NoticeTone noticeTone() const { return noticeTone_; }
    // "记录: QM7160记录数据.txt  112 行" while a record is written.
    const std::string& recordText() const { return recordText_; }
    bool readoutsStale() const { return stale_; }

    // Goes up whenever anything the strip shows changes.
    std::uint64_t revision() const { return revision_; }

private:
    void refresh(LineClock::time_point now);
    void other(LineClock::time_point arrival);

    bool open_ = false;
    int baud_ = 9600;
    LineClock::time_point since_{};                 // when the port was opened
    std::optional<LineClock::time_point> lastRead_; // any read since then
    std::optional<LineClock::time_point> lastGood_; // a good frame since then
    std::deque<LineClock::time_point> recentGood_;  // good frames within the hold time
    std::deque<LineClock::time_point> recentOther_; // rejected and implausible reads within it
    std::uint64_t good_ = 0;
    std::uint64_t bad_ = 0;
    std::uint64_t implausible_ = 0;
    bool stale_ = false;
    bool wrongRate_ = false;
    bool searchRunning_ = false;

    std::string rateText_;
    std::string countsText_;
    std::string warning_;
    std::string notice_;
    NoticeTone noticeTone_ = NoticeTone::Normal;
    NoticeLife noticeLife_ = NoticeLife::UntilNext;
    LineClock::time_point noticeUntil_{}; // a port notice's end
    std::string recordText_;
    std::uint64_t revision_ = 0;
};

} // namespace compass
