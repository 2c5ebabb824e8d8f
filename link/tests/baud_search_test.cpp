/*
 * Drives a BaudSearch with made-up clock times, so seconds of listening are checked without
 * waiting. start() opens the first rate, tick() moves on once a rate's time is up, heard() takes
 * the verdict on a read, and stop() ends the search and gives the rate to go back to. The search
 * carries its rate, run of good reads and start time from call to call, so the order of calls and
 * their times are part of what each test checks.
 */
#include "link/baud_search.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace compass {
namespace {

using namespace std::chrono_literals;
using Kind = BaudStep::Kind;
constexpr auto kGood = ReadVerdict::PlausibleFrame;
constexpr auto kBad = ReadVerdict::Other;

// The hour keeps the times clear of the clock's zero, so that a read stamped before the start,
// at(-5ms), is still an ordinary time after it.
LineClock::time_point at(std::chrono::milliseconds ms) {
    return LineClock::time_point{} + 1h + ms;
}

// The rates a search listens at while nothing good comes, ticked every 100 ms.
std::vector<int> ratesListenedAt(BaudSearch& search, int from) {
    std::vector<int> listened{search.start(from, at(0ms)).baud};
    // Six rates at 1500 ms each are used up at 9 s, so the loop leaves by its break; the 20 s only
    // bound a search that does not end.
    for (auto t = 100ms; t < 20s; t += 100ms) {
        if (const auto step = search.tick(at(t))) {
            if (step->kind != Kind::Listen) {
                EXPECT_EQ(*step, (BaudStep{Kind::NotFound, from}));
                break;
            }
            listened.push_back(step->baud);
        }
    }
    return listened;
}

TEST(BaudSearch, ListensAtEveryRateFromTheFastestDownThenGoesBack) {
    BaudSearch search;
    EXPECT_EQ(ratesListenedAt(search, 9600),
              (std::vector<int>{38400, 19200, 9600, 4800, 2400, 1200}));
    EXPECT_FALSE(search.running());
    EXPECT_EQ(search.readsHeard(), 0u) << "a module that sent nothing";

    // 4800 comes twice and the order is mixed: a rate is tried once, the fastest first.
    const int unordered[] = {4800, 1200, 4800, 19200};
    BaudSearch some(unordered);
    EXPECT_EQ(ratesListenedAt(some, 1200), (std::vector<int>{19200, 4800, 1200}));

    // With nothing to listen at, start() itself gives the answer, without waiting for a tick.
    BaudSearch none(std::span<const int>{});
    EXPECT_EQ(none.start(2400, at(0ms)), (BaudStep{Kind::NotFound, 2400}));
    EXPECT_FALSE(none.running());
}

TEST(BaudSearch, EachRateHasItsListeningTimeFromWhenItWasOpened) {
    BaudSearch search;
    ASSERT_EQ(search.start(9600, at(0ms)), (BaudStep{Kind::Listen, 38400}));
    EXPECT_EQ(search.tick(at(1499ms)), std::nullopt);
    // A late tick: the next rate's time runs from then.
    EXPECT_EQ(search.tick(at(1700ms)), (BaudStep{Kind::Listen, 19200}));
    // 1700 + 1500 = 3200 ms; counted from 1500 ms instead, the change would already have come at
    // 3000.
    EXPECT_EQ(search.tick(at(3199ms)), std::nullopt);
    EXPECT_EQ(search.tick(at(3200ms)), (BaudStep{Kind::Listen, 9600}));
    EXPECT_EQ(search.listeningAt(), 9600);
}

// Three plausible frames one after the other at one rate, and only those.
TEST(BaudSearch, FindsTheRateOfThreePlausibleFramesInARow) {
    struct Read {
        std::chrono::milliseconds at;
        ReadVerdict verdict;
    };
    // Two cases sit on the edges of the listening time. A read 5 ms before the start does not
    // count, which leaves a run of two; one at exactly 1500 ms is already too late, yet the search
    // stays at its rate until the next tick.
    const struct {
        const char* what;
        std::vector<Read> reads; // at 38400, listened to from 0 ms
        bool found;
    } cases[] = {
        {"three in a row", {{100ms, kGood}, {150ms, kGood}, {200ms, kGood}}, true},
        {"a run after a partial first read",
         {{10ms, kBad}, {100ms, kGood}, {150ms, kGood}, {200ms, kGood}},
         true},
        {"a bad read breaks the run",
         {{100ms, kGood}, {150ms, kGood}, {170ms, kBad}, {200ms, kGood}, {250ms, kGood}},
         false},
        {"bytes of the rate before", {{-5ms, kGood}, {100ms, kGood}, {150ms, kGood}}, false},
        {"the third after the time was up",
         {{1300ms, kGood}, {1400ms, kGood}, {1500ms, kGood}},
         false},
        {"plausible now and then", {{100ms, kGood}, {300ms, kBad}, {500ms, kGood}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BaudSearch search;
        search.start(4800, at(0ms));
        std::optional<BaudStep> last;
        for (const Read& r : c.reads) {
            // Checked before each read, so a rate found with reads still to come fails here.
            EXPECT_EQ(last, std::nullopt) << "nothing is heard after the rate was found";
            last = search.heard(r.verdict, at(r.at));
        }
        if (c.found) {
            EXPECT_EQ(last, (BaudStep{Kind::Found, 38400}));
            EXPECT_EQ(search.framesInARow(), BaudSearch::kFramesInARow);
            EXPECT_FALSE(search.running());
            EXPECT_EQ(search.tick(at(5s)), std::nullopt);
        } else {
            EXPECT_EQ(last, std::nullopt);
            EXPECT_TRUE(search.running());
            // Reads that led to nothing have not put off the end of the rate's time.
            EXPECT_EQ(search.tick(at(1500ms)), (BaudStep{Kind::Listen, 19200}));
        }
    }
}

TEST(BaudSearch, TheRunStartsAgainAtEachRate) {
    BaudSearch search;
    search.start(9600, at(0ms));
    // Two good reads here and one at 19200 would make three, if the run were carried over.
    EXPECT_EQ(search.heard(kGood, at(1300ms)), std::nullopt);
    EXPECT_EQ(search.heard(kGood, at(1400ms)), std::nullopt);
    ASSERT_EQ(search.tick(at(1500ms)), (BaudStep{Kind::Listen, 19200}));
    EXPECT_EQ(search.heard(kGood, at(1600ms)), std::nullopt);
    EXPECT_EQ(search.framesInARow(), 1);
    EXPECT_EQ(search.heard(kGood, at(1650ms)), std::nullopt);
    EXPECT_EQ(search.heard(kGood, at(1700ms)), (BaudStep{Kind::Found, 19200}));
    // Unlike the run, this count goes on across rates: 2 + 3.
    EXPECT_EQ(search.readsHeard(), 5u);
}

TEST(BaudSearch, StoppedByHandGoesBackAndHearsNoMore) {
    BaudSearch search;
    search.start(2400, at(0ms));
    search.tick(at(1500ms));
    // The search has moved on to 19200 by now, so 2400 can only be the rate it started from.
    EXPECT_EQ(search.stop(), 2400);
    EXPECT_FALSE(search.running());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(search.heard(kGood, at(1600ms)), std::nullopt);
    }
    EXPECT_EQ(search.tick(at(9s)), std::nullopt);

    // Started again, from the top.
    EXPECT_EQ(search.start(1200, at(10s)), (BaudStep{Kind::Listen, 38400}));
    EXPECT_EQ(search.fromBaud(), 1200);
}

} // namespace
} // namespace compass
