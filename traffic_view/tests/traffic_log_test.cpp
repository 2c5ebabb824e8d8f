/*
 * Checks the line format, the two bounds, the pause, copying and saving. atMs() makes an arrival
 * and noonClock() turns it back into a time of day, so the expected texts do not depend on the
 * machine's clock or time zone.
 */
#include "test_folder.h"
#include "traffic_view/traffic_log.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace compass::testing {
namespace {

// Each line's time is its arrival's milliseconds after 12:00:00.000.
TrafficClock noonClock() {
    // atMs(10'004) becomes 43,200,000 + 10,004, shown as 12:00:10.004.
    return [](LineClock::time_point at) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
        return static_cast<TimeOfDayMs>(12 * 3'600'000 + ms.count());
    };
}

LineClock::time_point atMs(int ms) {
    return LineClock::time_point(std::chrono::milliseconds(ms));
}

TEST(TrafficLineText, TimeKindAndZeroPaddedHexLineUp) {
    using namespace std::string_view_literals;
    struct Case {
        TimeOfDayMs time;
        TrafficKind kind;
        std::string_view bytes;
        std::string_view text;
    };
    // The sv suffix keeps zero bytes that a plain C string would end at. The last case has no
    // bytes, and its text still ends with the two spaces after the kind.
    const Case cases[] = {
        {0, TrafficKind::Good, "\x0A\x1F\x00"sv, "00:00:00.000  正确      0A 1F 00"},
        {45'296'789, TrafficKind::WrongLength, "\xFF"sv, "12:34:56.789  长度错误  FF"},
        {86'399'999, TrafficKind::BadChecksum, "\x00\x01"sv, "23:59:59.999  校验错误  00 01"},
        {1, TrafficKind::Suspect, "\xAB"sv, "00:00:00.001  可疑      AB"},
        {1000, TrafficKind::Sent, "\x77\x04\x00\x0A\x04\x0E"sv,
         "00:00:01.000  发送      77 04 00 0A 04 0E"},
        {59'999, TrafficKind::WrongLength, ""sv, "00:00:59.999  长度错误  "},
    };
    for (const Case& c : cases) {
        const TrafficLine line{c.time, c.kind, ByteBuffer(c.bytes.begin(), c.bytes.end())};
        EXPECT_EQ(trafficLineText(line), c.text);
    }
}

TEST(TrafficLog, KeepsTheLastTenThousandLinesNewestLast) {
    TrafficLog log(noonClock());
    // Five lines more than the bound, so numbers 0 to 4 go and number 5 becomes the oldest. The
    // newest carries 10,004 & 0xFF = 0x14.
    for (int i = 0; i < 10'005; ++i) {
        log.sent(SentCommand{ByteBuffer{static_cast<std::uint8_t>(i & 0xFF)}, atMs(i)});
    }
    ASSERT_EQ(log.size(), TrafficLog::kMostLines);
    EXPECT_EQ(log.firstNumber(), 5u);
    EXPECT_EQ(log.line(0).time, 12u * 3'600'000 + 5);
    EXPECT_EQ(log.line(0).bytes, ByteBuffer{0x05});
    EXPECT_EQ(log.line(9'999).time, 12u * 3'600'000 + 10'004);
    EXPECT_EQ(trafficLineText(log.line(9'999)), "12:00:10.004  发送      14");
}

TEST(TrafficLog, LongReadsGiveWayToTheByteBoundButTheNewestStays) {
    TrafficLog log(noonClock());
    const ByteBuffer noise(4096, 0x55);
    // 2 MiB / 4096 = 512 reads fill the bound exactly. A total equal to the bound is still
    // allowed, so all 512 stay and each of the three extra reads pushes out one old one.
    const std::size_t fit = TrafficLog::kMostBytes / noise.size();
    for (std::size_t i = 0; i < fit + 3; ++i) {
        log.rejected(RejectedRead{Rejection::Kind::Length, noise.size(), atMs(0), {}, noise});
    }
    EXPECT_EQ(log.size(), fit);
    EXPECT_EQ(log.firstNumber(), 3u);

    TrafficLog one(noonClock());
    // One byte over the bound by itself: the log would be empty if the newest line were not
    // exempt.
    const ByteBuffer huge(TrafficLog::kMostBytes + 1, 0x00);
    one.rejected(RejectedRead{Rejection::Kind::Length, huge.size(), atMs(0), {}, huge});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.line(0).bytes.size(), huge.size());
}

TEST(TrafficLog, APauseHoldsWhatWasShownWhileTheNewLinesAreKept) {
    TrafficLog log(noonClock());
    for (int i = 0; i < 3; ++i) {
        log.sent(SentCommand{ByteBuffer{static_cast<std::uint8_t>(i)}, atMs(i)});
    }
    log.setPaused(true);
    // Read after the pause, because pausing raises the revision too.
    const std::uint64_t pausedRevision = log.revision();
    for (int i = 3; i < 10'010; ++i) {
        log.sent(SentCommand{ByteBuffer{static_cast<std::uint8_t>(i & 0xFF)}, atMs(i)});
    }
    EXPECT_EQ(log.revision(), pausedRevision); // nothing new to draw
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.firstNumber(), 0u);
    EXPECT_EQ(log.line(2).bytes, ByteBuffer{0x02});
    EXPECT_EQ(log.newSincePause(), 10'007u);

    log.setPaused(false);
    // Going on changes what is shown, so a view must see a new revision even though no line was
    // added at that moment.
    EXPECT_NE(log.revision(), pausedRevision);
    EXPECT_EQ(log.size(), TrafficLog::kMostLines);
    // 10,010 added less the 10,000 kept: the three lines held by the pause are no longer
    // reachable.
    EXPECT_EQ(log.firstNumber(), 10u);
    EXPECT_EQ(log.newSincePause(), 0u);
}

TEST(TrafficLog, TheSelectedLinesAsShownInTheOrderAsked) {
    TrafficLog log(noonClock());
    log.sent(SentCommand{ByteBuffer{0x01}, atMs(1)});
    log.rejected(RejectedRead{Rejection::Kind::Checksum, 2, atMs(2), {}, ByteBuffer{0xA0, 0x0B}});
    // Newest first, to show that the rows are not sorted, and row 7 lies past the two lines, so it
    // is skipped without an error.
    const std::vector<std::size_t> rows{1, 0, 7};
    EXPECT_EQ(log.text(rows), "12:00:00.002  校验错误  A0 0B\n"
                              "12:00:00.001  发送      01\n");
    EXPECT_EQ(log.text({}), "");
}

TEST(TrafficLog, SavesEveryShownLineInUtf8WithCrLf) {
    TestFolder folder;
    TrafficLog log(noonClock());
    log.sent(SentCommand{ByteBuffer{0x77, 0x04}, atMs(10)});
    log.rejected(RejectedRead{Rejection::Kind::Length, 1, atMs(20), {}, ByteBuffer{0x0F}});
    // The older content is longer than the new, so any tail left over from it would show in the
    // comparison below.
    const auto file = folder.write("traffic.txt", "an older file, longer than what is saved now\n");
    ASSERT_TRUE(log.save(file).ok());
    EXPECT_EQ(readBytes(file), "12:00:00.010  发送      77 04\r\n"
                               "12:00:00.020  长度错误  0F\r\n");

    // What cannot be saved says why.
    const IoStatus onFolder = log.save(folder.path());
    EXPECT_FALSE(onFolder.ok());
    EXPECT_FALSE(onFolder.error().empty());
    // The parent folder does not exist, and the save must report that instead of succeeding.
    const IoStatus nowhere = log.save(folder.path() / "missing" / "t.txt");
    EXPECT_FALSE(nowhere.ok());
}

} // namespace
} // namespace compass::testing
