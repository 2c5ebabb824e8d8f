// A recording played back by compass-sim --replay into the compass20 console:
// the console writes the record file it writes when the same reads reach it
// straight from the line.

#include "compass20/console20.h"
#include "drive_c_folder.h"
#include "event_wait.h"
#include "fake_link.h"
#include "link/serial_port.h"
#include "logger/raw_file.h"
#include "simulator_process.h"
#include "test_folder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass {
namespace {

using namespace std::chrono_literals;
using testing::readBytes;

const LocalDateTime kStart{2013, 7, 9, 8, 30, 0};

// A loaded machine can hold the simulator up for a while.
constexpr std::chrono::milliseconds kPatience{20000};

void putWord(ByteBuffer& frame, std::size_t at, int value) {
    frame[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    frame[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Frames whose values differ in every field, with reads of the wrong length
// among them, which the console drops.
std::vector<ByteBuffer> recordedReads() {
    std::vector<ByteBuffer> reads;
    for (int i = 0; i < 12; ++i) {
        ByteBuffer frame(kLegacyFrameLength, 0);
        frame[0] = 0xAA;
        putWord(frame, 6, -1500 + 271 * i);
        putWord(frame, 8, 900 - 163 * i);
        putWord(frame, 10, 2048 * i - 9000);
        putWord(frame, 12, 30000 - 4999 * i);
        putWord(frame, 14, 777 * i);
        putWord(frame, 16, (i * 3217 + 35500) % 36500); // past 360 degrees once
        frame[18] = static_cast<std::uint8_t>(250 + 3 * i);
        reads.push_back(frame);
        if (i == 4 || i == 9) {
            reads.push_back(ByteBuffer{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
        }
    }
    return reads;
}

std::filesystem::path writeRaw(const testing::TestFolder& folder,
                               const std::vector<ByteBuffer>& reads) {
    const std::filesystem::path file = folder.path() / "bench.raw";
    auto created = logger::OutputStream::create(file);
    EXPECT_TRUE(std::holds_alternative<logger::OutputStream>(created));
    logger::RawWriter raw(std::move(std::get<logger::OutputStream>(created)));
    EXPECT_TRUE(raw.writeHeader({{"protocol", "20"}, {"line", "9600,N,8,1"}}));
    // 60 ms apart, 30 ms at the speed of the replay: a 20-byte frame takes
    // 21 ms at 9600 baud.
    auto at = 15ms;
    for (const ByteBuffer& read : reads) {
        EXPECT_TRUE(raw.write(at, read));
        at += 60ms;
    }
    EXPECT_TRUE(raw.close()) << raw.error();
    return file;
}

TEST(ReplayIntoConsole, Compass20WritesTheRecordOfTheRecordedReads) {
    const std::vector<ByteBuffer> reads = recordedReads();
    testing::TestFolder files;
    const std::filesystem::path raw = writeRaw(files, reads);

    // The reads straight from a line in memory.
    testing::DriveCFolder direct;
    {
        testing::FakeLink link;
        Console20 console(link, direct.folders());
        console.start(kStart);
        console.portButton();
        ASSERT_TRUE(link.isOpen());
        for (const ByteBuffer& read : reads) {
            link.feed(read);
        }
        ASSERT_EQ(console.counts().logLines, 12u);
    }

    // The same reads played back onto a pseudo-terminal, twice as fast.
    testing::TestFolder ports;
    testing::SimulatorProcess sim(COMPASS_SIM_PATH, ports.path(),
                                  {"--replay", raw.string(), "--speed", "2"});
    ASSERT_TRUE(sim.ready()) << sim.errors();
    testing::DriveCFolder replayed;
    SerialPort port{PortResolver(ports.path())};
    Console20 console(port, replayed.folders());
    console.start(kStart);
    console.portButton();
    ASSERT_TRUE(port.isOpen()) << console.portLine();
    ASSERT_TRUE(
        testing::pumpEvents([&] { return console.counts().reads >= reads.size(); }, kPatience))
        << console.counts().reads << " reads; " << sim.errors();
    EXPECT_EQ(console.counts().reads, reads.size());
    EXPECT_EQ(console.counts().wrongLength, 2u);

    const std::string expected = readBytes(direct.record());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(readBytes(replayed.record()), expected);
}

} // namespace
} // namespace compass
