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
inline constexpr std::string_view kRecordPrefix = "记录: ";
inline constexpr std::string_view kRecordUnit = " 行";
inline constexpr std::string_view kSilent = "2 秒未收到数据: 请检查串口号、接线和模块电源";
inline constexpr std::string_view kNoFrameBefore = "收到数据但没有完整帧: 请检查波特率 (当前 ";
inline constexpr std::string_view kNoFrameAfter = ") 和模块类型";
inline constexpr std::string_view kReconnected = "串口已重新连接";
inline constexpr std::string_view kAnotherDevice = "另一个设备占用了串口名: 未打开";
} // namespace health_text

enum class NoticeTone { Normal, Alert };

// The strip under a window's designed controls: how the line is doing, a
// notice from any part of the console, and the record being written. It
// hears the console's readings as a sink and is told the time by `tick`, so
// that a test can script the clock. Whether the readouts are old goes with
// it: they are until the next good frame once the port was lost or no good
// frame came for the hold time while open.
class HealthStrip final : public ReadingSink {
public:
    // How long the line may be quiet, or without a good frame, before the
    // strip says so; also the span the frame rate is taken over.
    static constexpr LineClock::duration kHold = std::chrono::seconds(2);

    void accepted(const AcceptedReading& reading) override;
    void rejected(const RejectedRead& read) override;
    void portChanged(const PortNews& news) override;
    void recordWritten(const RecordNews& news) override;

    // The warnings and the rate as they stand at `now`.
    void tick(LineClock::time_point now);

    // Shown until the next notice or clearNotice().
    void showNotice(std::string text, NoticeTone tone = NoticeTone::Normal);
    void clearNotice();

    // "帧率: 86.9 帧/秒" while frames come; empty otherwise.
    const std::string& rateText() const { return rateText_; }
    // "正确: 5209  错误: 4" while the port is open.
    const std::string& countsText() const { return countsText_; }
    // A red warning about the line; empty when there is none.
    const std::string& warning() const { return warning_; }
    const std::string& notice() const { return notice_; }
    NoticeTone noticeTone() const { return noticeTone_; }
    // "记录: QM7160记录数据.txt  112 行" while a record is written.
    const std::string& recordText() const { return recordText_; }
    bool readoutsStale() const { return stale_; }

    // Goes up whenever anything the strip shows changes.
    std::uint64_t revision() const { return revision_; }

private:
    void refresh(LineClock::time_point now);

    bool open_ = false;
    int baud_ = 9600;
    LineClock::time_point since_{};                 // when the port was opened
    std::optional<LineClock::time_point> lastRead_; // any read since then
    std::optional<LineClock::time_point> lastGood_; // a good frame since then
    std::deque<LineClock::time_point> recentGood_;  // good frames within the hold time
    std::uint64_t good_ = 0;
    std::uint64_t bad_ = 0;
    bool stale_ = false;

    std::string rateText_;
    std::string countsText_;
    std::string warning_;
    std::string notice_;
    NoticeTone noticeTone_ = NoticeTone::Normal;
    std::string recordText_;
    std::uint64_t revision_ = 0;
};

} // namespace compass
