// A line that never pauses: a device that floods bytes as fast as the line
// takes them. Every read ends at the bound and is one read of the wrong
// length; the window answers throughout, the port closes on a click, and once
// the line behaves again the next frame is taken.
#include "console_common/bytes.h"
#include "fault_fixture.h"
#include "pseudo_terminal.h"

#include <atomic>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace compass::faults {
namespace {

// One frame the console accepts: compass25's with its checksum made good.
ByteBuffer goodFrameBytes(Program program) {
    ByteBuffer frame(static_cast<std::size_t>(frameLength(program)));
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint8_t>(0x30 + i);
    }
    if (program == Program::Compass25) {
        frame[24] = xor8(std::span(frame).first(24));
    }
    return frame;
}

// Writes into the far end of the line without a pause until stopped: good
// frames back to back, which without a pause between them are no frames.
class Flood {
public:
    Flood(int master, ByteBuffer frame)
        : thread_([this, master, frame = std::move(frame)] {
              ByteBuffer block;
              while (block.size() < 8192) {
                  block.insert(block.end(), frame.begin(), frame.end());
              }
              std::size_t at = 0;
              while (!stop_) {
                  pollfd fd{master, POLLOUT, 0};
                  if (::poll(&fd, 1, 20) <= 0) {
                      continue;
                  }
                  const ssize_t n = ::write(master, block.data() + at, block.size() - at);
                  if (n > 0) {
                      written_ += n;
                      at = (at + static_cast<std::size_t>(n)) % frame.size();
                  }
              }
          }) {}
    ~Flood() { stop(); }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    void stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    long long written() const { return written_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long long> written_{0};
    std::thread thread_;
};

// The driver's counts, in its order.
enum Count { kFrames, kWrongLength, kBadChecksum, kBytes, kShortReads, kLongReads };

TEST_P(EachConsole, FloodedLine) {
    const Program program = GetParam();
    TestFolder folder;
    testing::PseudoTerminal far;
    fs::create_symlink(far.slave(), folder.ports() / "com1");
    Console console(program, folder, Console::Setup{{"--quiet"}, {}});
    startStreaming(console);

    const ByteBuffer frame = goodFrameBytes(program);
    auto flood = std::make_unique<Flood>(far.master(), frame);
    // Well past the bound several times over, whatever the machine's speed.
    constexpr long long kFloodBytes = 40 * 4096;
    ASSERT_TRUE(console.pumpUntil([&] { return console.counts()[kBytes] >= kFloodBytes; }, 60s))
        << flood->written() << " bytes written; " << console.process().errorOutput();

    // The window answers while the flood goes on: no read so far held more
    // than the bound (a busy machine may pause the flood and end one sooner),
    // and none was taken for a frame.
    const std::vector<long long> during = console.counts();
    EXPECT_EQ(during[kFrames], 0);
    EXPECT_GE(during[kWrongLength], during[kBytes] / 4096);
    EXPECT_GT(during[kLongReads], 0);
    if (program == Program::Compass25) {
        // The counts come with each read; the window draws up to a frame
        // interval later.
        EXPECT_TRUE(
            console.pumpUntil([&] { return console.label(kAddressLine) == "数据接收错误"; }, 5s))
            << console.label(kAddressLine);
    } else {
        EXPECT_EQ(console.label(kEchoLine), ""); // compass20 drops them without a word
    }
    console.click(kPortButton);
    EXPECT_EQ(console.caption(kPortButton), kOpenPort);
    flood->stop();
    EXPECT_GT(flood->written(), kFloodBytes);
    flood.reset();

    // The line behaves again: frames with pauses between them. Whatever of the
    // flood still waited on the line comes first, as a read of a wrong length;
    // while it fills the line a frame may not fit, and a cut one is no frame.
    console.click(kPortButton);
    ASSERT_EQ(console.caption(kPortButton), kClosePort);
    const long long framesBefore = console.counts()[kFrames];
    const bool taken = console.pumpUntil(
        [&] {
            [[maybe_unused]] const ssize_t n = ::write(far.master(), frame.data(), frame.size());
            console.pump(50ms);
            return console.counts()[kFrames] > framesBefore;
        },
        30s);
    EXPECT_TRUE(taken) << console.process().errorOutput();
    EXPECT_TRUE(
        console.pumpUntil([&] { return console.label(kEchoLine).substr(0, 6) == "30 31 "; }, 5s))
        << console.label(kEchoLine);
    EXPECT_EQ(console.close(), std::optional<int>(0));
}

} // namespace
} // namespace compass::faults
