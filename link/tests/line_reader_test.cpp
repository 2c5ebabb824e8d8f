#include "link/line_settings.h"
#include "platform/serial/line_reader.h"
#include "pseudo_terminal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace compass {
namespace {

using namespace std::chrono_literals;

std::vector<ByteBuffer> numberedFrames(int count, std::size_t length) {
    std::vector<ByteBuffer> frames;
    for (int f = 0; f < count; ++f) {
        ByteBuffer frame(length);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<std::uint8_t>(f * 31 + static_cast<int>(i));
        }
        frames.push_back(frame);
    }
    return frames;
}

// A module on the far end, in a process of its own: every byte at its time on
// a line of `baud` (10 bits a byte, absolute deadlines), and a pause after
// every frame. A byte sent late moves the times of all that follow, so that
// however late the sender gets, no pause is ever shortened.
pid_t sendAtLineSpeed(int master, const std::vector<ByteBuffer>& frames, int baud,
                      std::chrono::nanoseconds pause) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    // On time also on a busy machine; refused without the privilege.
    const sched_param priority{1};
    ::sched_setscheduler(0, SCHED_FIFO, &priority);
    const long long byteNs = 10'000'000'000LL / baud;
    timespec at{};
    ::clock_gettime(CLOCK_MONOTONIC, &at);
    const auto advance = [&at](long long ns) {
        ns += at.tv_nsec;
        at.tv_sec += static_cast<time_t>(ns / 1'000'000'000LL);
        at.tv_nsec = static_cast<long>(ns % 1'000'000'000LL);
    };
    advance(50'000'000LL);
    for (const ByteBuffer& frame : frames) {
        for (std::uint8_t byte : frame) {
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec > at.tv_sec || (now.tv_sec == at.tv_sec && now.tv_nsec > at.tv_nsec)) {
                at = now;
            }
            if (::write(master, &byte, 1) != 1) {
                ::_exit(1);
            }
            advance(byteNs);
        }
        advance(pause.count());
    }
    ::_exit(0);
}

// The slave side of a pseudo-terminal, raw, as a port would set it up.
int openRaw(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

// The consumer's side: the reader's notes wake it, as an event would.
class Consumer {
public:
    LineReader::Notify notify() {
        return [this] {
            const std::lock_guard lock(mutex_);
            ++notes_;
            woken_.notify_all();
        };
    }
    // Waits for a note from the reader; false after `limit` without one.
    bool waitForNote(std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(mutex_);
        const bool noted = woken_.wait_for(lock, limit, [this] { return notes_ > 0; });
        notes_ = 0;
        return noted;
    }

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    int notes_ = 0;
};

struct PacedCase {
    int baud;
    std::size_t frameLength;
    // How long the consumer is held up after its first read, as a busy
    // window thread would be.
    std::chrono::milliseconds consumerLate;
};

void PrintTo(const PacedCase& c, std::ostream* out) {
    *out << c.frameLength << "-byte frames at " << c.baud << " baud, the consumer "
         << c.consumerLate.count() << " ms late";
}

std::string lengths(const std::vector<ByteBuffer>& reads) {
    std::string text = "read lengths:";
    for (const ByteBuffer& read : reads) {
        // Appended in two steps: GCC 12 at -O3 warns falsely on " " + a temporary.
        text += ' ';
        text += std::to_string(read.size());
    }
    return text;
}

class LineReaderPacing : public ::testing::TestWithParam<PacedCase> {};

// Bytes paced one at a time at the line's own speed, a pause after each frame,
// and a consumer that may be late: no read ever holds bytes of two frames,
// and every byte comes out once, in order. (Whether a frame also comes out
// in one read depends on the system handing each byte over in time, which a
// loaded machine does not promise; the soak measures that.)
TEST_P(LineReaderPacing, BytePacedFramesAreNeverJoined) {
    const PacedCase& c = GetParam();
    testing::PseudoTerminal line;
    const int fd = openRaw(line.slave());
    ASSERT_GE(fd, 0);
    Consumer consumer;
    // The reader's thread takes the scheduling of the thread that makes it:
    // on time, where the system allows, as the sender is. What a busy
    // machine does to an ordinary reader the soak measures.
    int policy = 0;
    sched_param ordinary{};
    ::pthread_getschedparam(::pthread_self(), &policy, &ordinary);
    const sched_param punctual{1};
    ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &punctual);
    LineReader reader(fd, c.baud, consumer.notify());
    ::pthread_setschedparam(::pthread_self(), policy, &ordinary);

    const std::vector<ByteBuffer> frames = numberedFrames(6, c.frameLength);
    ByteBuffer sent;
    std::vector<std::size_t> frameOf; // the frame of each byte sent
    for (std::size_t f = 0; f < frames.size(); ++f) {
        sent.insert(sent.end(), frames[f].begin(), frames[f].end());
        frameOf.insert(frameOf.end(), frames[f].size(), f);
    }
    const auto pause = std::max<std::chrono::nanoseconds>(20ms, 4 * quietInterval(c.baud));
    const pid_t sender = sendAtLineSpeed(line.master(), frames, c.baud, pause);
    std::vector<ByteBuffer> reads;
    std::size_t received = 0;
    bool late = false;
    while (received < sent.size() && consumer.waitForNote(10s)) {
        for (LineRead& read : reader.take()) {
            EXPECT_FALSE(read.reachedBound);
            EXPECT_LE(read.firstArrival, read.lastArrival);
            received += read.bytes.size();
            reads.push_back(std::move(read.bytes));
        }
        if (!late) {
            late = true;
            std::this_thread::sleep_for(c.consumerLate);
        }
    }
    int status = 0;
    ::waitpid(sender, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    SCOPED_TRACE(lengths(reads));
    ByteBuffer all;
    for (const ByteBuffer& read : reads) {
        const std::size_t first = all.size();
        all.insert(all.end(), read.begin(), read.end());
        ASSERT_LE(all.size(), sent.size());
        EXPECT_EQ(frameOf[first], frameOf[all.size() - 1]) << "a read ran two frames together";
    }
    EXPECT_EQ(all, sent);
    EXPECT_FALSE(reader.failure());
    reader.stop();
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineReaderPacing,
                         ::testing::Values(PacedCase{1200, 25, 0ms}, PacedCase{2400, 20, 0ms},
                                           PacedCase{9600, 25, 0ms}, PacedCase{38400, 20, 0ms},
                                           PacedCase{2400, 25, 300ms},
                                           PacedCase{38400, 25, 100ms}));

// A device that never pauses: every read is cut at the bound, and a consumer
// that takes nothing leaves the reader waiting at its queue limit rather
// than holding ever more.
TEST(LineReader, FloodIsBoundedInReadsAndInQueue) {
    const int fd = ::open("/dev/zero", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Consumer consumer;
    constexpr std::size_t kLimit = 8;
    LineReader reader(fd, 38400, consumer.notify(), kLimit);
    std::size_t reads = 0;
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(consumer.waitForNote());
        // Room for the reader to run ahead of a slow consumer, if it would.
        std::this_thread::sleep_for(5ms);
        const auto batch = reader.take();
        EXPECT_LE(batch.size(), kLimit + 1) << "round " << round;
        for (const LineRead& read : batch) {
            EXPECT_EQ(read.bytes.size(), ReadSettler::kDefaultBound);
            EXPECT_TRUE(read.reachedBound);
        }
        reads += batch.size();
    }
    EXPECT_GE(reads, 20u);
    reader.stop();
    ::close(fd);
}

TEST(LineReader, HangUpIsReportedOnceAndTheReaderStops) {
    testing::PseudoTerminal line;
    const int fd = openRaw(line.slave());
    Consumer consumer;
    LineReader reader(fd, 9600, consumer.notify());
    line.send({1, 2, 3});
    ASSERT_TRUE(consumer.waitForNote());
    std::vector<ByteBuffer> reads;
    for (LineRead& read : reader.take()) {
        reads.push_back(std::move(read.bytes));
    }
    EXPECT_EQ(reads, std::vector<ByteBuffer>{(ByteBuffer{1, 2, 3})});

    line.hangUp();
    ASSERT_TRUE(consumer.waitForNote());
    EXPECT_TRUE(reader.take().empty());
    EXPECT_EQ(reader.failure(), LineFailure::HungUp);
    EXPECT_FALSE(consumer.waitForNote(100ms)) << "told once, then quiet";
    reader.stop();
    ::close(fd);
}

// A consumer told no more often than once an hour still hears at once of a
// queue at its limit and of a failure, and the reads held back come with
// them, in order.
TEST(LineReader, HeldBackReadsAreToldAtTheQueueLimitAndWithAFailure) {
    using namespace std::chrono_literals;
    testing::PseudoTerminal line;
    const int fd = openRaw(line.slave());
    Consumer consumer;
    constexpr std::size_t kLimit = 3;
    LineReader reader(fd, 38400, consumer.notify(), kLimit, ReadSettler::kDefaultBound, 1h);
    // The first read of all is told at once.
    line.send({1, 2, 3});
    ASSERT_TRUE(consumer.waitForNote());
    EXPECT_EQ(reader.take().size(), 1u);

    // Whole frames, each in one write, with pauses well past the quiet
    // interval, until the reader tells of its full queue: however a loaded
    // machine joins or cuts them into reads, a queue at the limit is told
    // at once, and without that note no frame count ends the loop.
    ByteBuffer sent;
    bool toldAtLimit = false;
    const std::vector<ByteBuffer> frames = numberedFrames(60, 5);
    for (const ByteBuffer& frame : frames) {
        line.send(frame);
        sent.insert(sent.end(), frame.begin(), frame.end());
        if (consumer.waitForNote(30ms)) {
            toldAtLimit = true;
            break;
        }
    }
    ASSERT_TRUE(toldAtLimit) << "a full queue is told at once";
    ByteBuffer taken;
    const auto takeAll = [&](std::vector<ByteBuffer>* reads) {
        for (LineRead& read : reader.take()) {
            taken.insert(taken.end(), read.bytes.begin(), read.bytes.end());
            if (reads != nullptr) {
                reads->push_back(std::move(read.bytes));
            }
        }
    };
    takeAll(nullptr);

    line.send({7, 8});
    sent.insert(sent.end(), {7, 8});
    EXPECT_FALSE(consumer.waitForNote(200ms)) << "a read is held for its interval";
    line.hangUp();
    ASSERT_TRUE(consumer.waitForNote()) << "a failure is told at once";
    EXPECT_EQ(reader.failure(), LineFailure::HungUp);
    std::vector<ByteBuffer> rest;
    takeAll(&rest);
    ASSERT_FALSE(rest.empty()) << "the held reads come with the failure";
    const ByteBuffer& last = rest.back();
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(ByteBuffer(last.end() - 2, last.end()), (ByteBuffer{7, 8}));
    EXPECT_EQ(taken, sent) << "every byte came out once, in order";
    reader.stop();
    ::close(fd);
}

} // namespace
} // namespace compass
