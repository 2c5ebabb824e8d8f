// The order in which the stream's sinks hear things: a sink that reports back
// while the stream sends something out is heard once that has reached every
// sink, never from within it.
#include "console_core/reading_sink.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass {
namespace {

// Every sink writes what it hears, in order, into one shared log.
struct LoggingSink : ReadingSink {
    LoggingSink(std::string sinkName, std::vector<std::string>& sharedLog)
        : name(std::move(sinkName)), log(sharedLog) {}

    void accepted(const AcceptedReading&) override { log.push_back(name + " accepted"); }
    void rejected(const RejectedRead&) override { log.push_back(name + " rejected"); }
    void recordWritten(const RecordNews& news) override {
        log.push_back(name + " record " + std::to_string(news.lines));
    }

    std::string name;
    std::vector<std::string>& log;
};

// A record sink: writes a line for every good frame and reports it through
// the stream it is a sink of, as the consoles' record sinks do.
struct ReportingSink : LoggingSink {
    ReportingSink(std::vector<std::string>& sharedLog, ReadingStream& s)
        : LoggingSink("record", sharedLog), stream(s) {}

    void accepted(const AcceptedReading& r) override {
        LoggingSink::accepted(r);
        stream.recordWritten({"file", ++lines});
        log.push_back("record accepted done");
    }

    ReadingStream& stream;
    std::uint64_t lines = 0;
};

const CommonReading kReading{};
const std::uint8_t kBytes[3] = {1, 2, 3};

TEST(ReadingStreamOrder, AReportDuringASendArrivesAfterItReachedEverySink) {
    std::vector<std::string> log;
    ReadingStream stream;
    LoggingSink before("before", log);
    ReportingSink record(log, stream);
    LoggingSink view("view", log);
    stream.add(before);
    stream.add(record);
    stream.add(view);

    stream.accepted(AcceptedReading(LineClock::time_point{}, kReading, kReading, kBytes));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "before accepted", "record accepted", "record accepted done",
                       "view accepted", "before record 1", "record record 1", "view record 1"}));

    // Outside a send the report goes out at once, and the next send starts clean.
    log.clear();
    stream.recordWritten({"file", 7});
    stream.rejected(RejectedRead{Rejection::Kind::Length, 3, {}, {}, kBytes});
    EXPECT_EQ(log,
              (std::vector<std::string>{"before record 7", "record record 7", "view record 7",
                                        "before rejected", "record rejected", "view rejected"}));
}

// A sink that reports back on hearing a report: each report waits for the one
// before it to reach every sink.
struct EchoingSink : LoggingSink {
    EchoingSink(std::vector<std::string>& sharedLog, ReadingStream& s)
        : LoggingSink("echo", sharedLog), stream(s) {}

    void recordWritten(const RecordNews& news) override {
        LoggingSink::recordWritten(news);
        if (news.lines < 3) {
            stream.recordWritten({"file", news.lines + 1});
        }
    }

    ReadingStream& stream;
};

TEST(ReadingStreamOrder, AReportAboutAReportWaitsForItToo) {
    std::vector<std::string> log;
    ReadingStream stream;
    EchoingSink echo(log, stream);
    LoggingSink view("view", log);
    stream.add(echo);
    stream.add(view);

    stream.recordWritten({"file", 1});
    EXPECT_EQ(log, (std::vector<std::string>{"echo record 1", "view record 1", "echo record 2",
                                             "view record 2", "echo record 3", "view record 3"}));
}

} // namespace
} // namespace compass
