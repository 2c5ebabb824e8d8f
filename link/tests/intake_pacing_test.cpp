#include "event_wait.h"
#include "link/frame_intake.h"
#include "link/poll_timer.h"
#include "link/serial_port.h"
#include "pseudo_terminal.h"
#include "test_folder.h"

#include <QTimer>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace compass {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<ByteBuffer> numberedFrames(int count) {
    std::vector<ByteBuffer> frames;
    for (int f = 0; f < count; ++f) {
        ByteBuffer frame(25);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<std::uint8_t>(f * 31 + static_cast<int>(i));
        }
        frames.push_back(frame);
    }
    return frames;
}

// A module on the far end, in a process of its own: every byte at its time on
// a line of `baud` (10 bits a byte), and a pause after every frame.
pid_t sendAtLineSpeed(int master, const std::vector<ByteBuffer>& frames, int baud,
                      std::chrono::milliseconds pause) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    // On time also on a busy machine, where an ordinary process may wait tens of
    // milliseconds for a processor; refused without the privilege.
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
    advance(100'000'000LL);
    for (const ByteBuffer& frame : frames) {
        for (std::uint8_t byte : frame) {
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
            if (::write(master, &byte, 1) != 1) {
                ::_exit(1);
            }
            advance(byteNs);
        }
        advance(std::chrono::nanoseconds(pause).count());
    }
    ::_exit(0);
}

struct Intake {
    std::vector<ByteBuffer> accepted;
    int wrongLength = 0;

    void take(const TickResult& result) {
        if (result.kind == TickResult::Kind::Accepted) {
            accepted.push_back(result.frame);
        } else if (result.kind == TickResult::Kind::WrongLength) {
            ++wrongLength;
        }
    }
    int reads() const { return static_cast<int>(accepted.size()) + wrongLength; }
};

class IntakePacingTest : public ::testing::TestWithParam<int> {
protected:
    // Sends the frames at `baud` and runs the intake on ticks from `startTicks`.
    template <typename StartTicks>
    Intake run(int baud, const std::vector<ByteBuffer>& frames, StartTicks startTicks) {
        testing::PseudoTerminal line;
        fs::create_symlink(line.slave(), folder_.path() / "com1");
        SerialPort port(PortResolver(folder_.path(), folder_.path() / "none"));
        port.setSettings(std::to_string(baud) + ",N,8,1");
        EXPECT_TRUE(port.open(1).ok());

        FrameIntake intake(IntakeSettings::compass25());
        Intake seen;
        auto ticks = startTicks([&] { seen.take(intake.tick(port)); });
        const pid_t sender = sendAtLineSpeed(line.master(), frames, baud, 150ms);
        const auto frameTime = std::chrono::milliseconds(25 * 10 * 1000 / baud + 150);
        testing::pumpEvents([&] { return seen.reads() >= static_cast<int>(frames.size()); },
                            frameTime * frames.size() + 3s);
        testing::pumpEventsFor(200ms); // a cut frame shows as more reads than frames
        int status = 0;
        ::waitpid(sender, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        fs::remove(folder_.path() / "com1");
        return seen;
    }

    testing::TestFolder folder_;
};

TEST_P(IntakePacingTest, BaudAwareTickTakesWholeFrames) {
    const int baud = GetParam();
    const std::vector<ByteBuffer> frames = numberedFrames(5);
    const Intake seen = run(baud, frames, [baud](auto onTick) {
        auto timer = std::make_unique<PollTimer>(onTick);
        timer->setLineSettings(std::to_string(baud) + ",N,8,1");
        timer->start();
        return timer;
    });
    EXPECT_EQ(seen.wrongLength, 0);
    EXPECT_EQ(seen.accepted, frames);
}

INSTANTIATE_TEST_SUITE_P(SlowLines, IntakePacingTest, ::testing::Values(1200, 2400));

// The same line polled every 2 ms: the test's line is slow enough to show the fault.
TEST_F(IntakePacingTest, FixedTwoMillisecondPollCutsFramesAt1200) {
    const std::vector<ByteBuffer> frames = numberedFrames(5);
    const Intake seen = run(1200, frames, [](auto onTick) {
        auto timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(2);
        QObject::connect(timer.get(), &QTimer::timeout, onTick);
        timer->start();
        return timer;
    });
    EXPECT_GT(seen.wrongLength, 0);
    EXPECT_LT(seen.accepted.size(), frames.size());
}

} // namespace
} // namespace compass
