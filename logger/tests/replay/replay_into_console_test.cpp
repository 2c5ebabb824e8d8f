// A recording played back by compass-sim --replay into a console: the console
// writes the record file it writes when the same reads reach it straight from
// the line.

#include "compass20/console20.h"
#include "compass25/console25.h"
#include "compass25/console25_texts.h"
#include "drive_c_folder.h"
#include "event_wait.h"
#include "fake_link.h"
#include "logger/files/raw_file.h"
#include "platform/serial/serial_port.h"
#include "protocol25/telemetry.h"
#include "simulator_process.h"
#include "test_folder.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace compass {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::readBytes;

const LocalDateTime kStart{2013, 7, 9, 8, 30, 0};

// A loaded machine can hold the simulator up for a while.
constexpr std::chrono::milliseconds kPatience{20000};

void putWord(ByteBuffer& frame, std::size_t at, int value) {
    frame[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    frame[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Frames whose values differ in every field, with reads the console rejects
// among them: two of the wrong length and, in protocol 25, one with a bad
// checksum.
std::vector<ByteBuffer> recordedReads(int protocol) {
    std::vector<ByteBuffer> reads;
    for (int i = 0; i < 12; ++i) {
        const int tiltA = -1500 + 271 * i, tiltB = 900 - 163 * i;
        const int fieldX = 2048 * i - 9000, fieldY = 30000 - 4999 * i, fieldZ = 777 * i;
        const int heading = (i * 3217 + 35500) % 36500; // past 360 degrees once
        const auto temperature = static_cast<std::uint8_t>(250 + 3 * i);
        ByteBuffer frame;
        if (protocol == 20) {
            frame.assign(kLegacyFrameLength, 0);
            frame[0] = 0xAA;
            putWord(frame, 6, tiltA);
            putWord(frame, 8, tiltB);
            putWord(frame, 10, fieldX);
            putWord(frame, 12, fieldY);
            putWord(frame, 14, fieldZ);
            putWord(frame, 16, heading);
            frame[18] = temperature;
        } else {
            frame.assign(kTelemetryFrameLength, 0);
            frame[3] = 1;
            putWord(frame, 9, tiltA);
            putWord(frame, 11, tiltB);
            putWord(frame, 13, fieldX);
            putWord(frame, 15, fieldY);
            putWord(frame, 17, fieldZ);
            putWord(frame, 21, heading);
            frame[23] = temperature;
            frame[24] = xor8(std::span<const std::uint8_t>(frame).first(24));
            if (i == 7) {
                frame[24] ^= 0x5A;
            }
        }
        reads.push_back(frame);
        if (i == 4 || i == 9) {
            reads.push_back(ByteBuffer{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
        }
    }
    return reads;
}

fs::path writeRaw(const testing::TestFolder& folder, int protocol,
                  const std::vector<ByteBuffer>& reads) {
    const fs::path file = folder.path() / "bench.raw";
    auto created = logger::OutputStream::create(file);
    EXPECT_TRUE(std::holds_alternative<logger::OutputStream>(created));
    logger::RawWriter raw(std::move(std::get<logger::OutputStream>(created)));
    EXPECT_TRUE(raw.writeHeader({{"protocol", std::to_string(protocol)}, {"line", "9600,N,8,1"}}));
    // 120 ms apart, 60 ms at the speed of the replay: a 25-byte frame takes
    // 26 ms at 9600 baud, and a busy machine may hand a read over late.
    auto at = 15ms;
    for (const ByteBuffer& read : reads) {
        EXPECT_TRUE(raw.write(at, read));
        at += 120ms;
    }
    EXPECT_TRUE(raw.close()) << raw.error();
    return file;
}

// A console on a line: opens the port, says how many reads it has taken, and
// where its record is.
struct Console {
    std::function<std::uint64_t()> reads;
    fs::path record;
    std::shared_ptr<void> keep;
};
using MakeConsole = std::function<Console(SerialLink&, const testing::DriveCFolder&)>;

struct ConsoleCase {
    const char* name;
    int protocol;
    std::uint64_t rejected; // reads the console does not record
    MakeConsole make;
};

Console console20(SerialLink& link, const testing::DriveCFolder& root) {
    auto console = std::make_shared<Console20>(link, root.folders(), [] { return kStart; });
    console->start();
    console->portButton();
    return {[console] { return console->counts().reads; }, root.record(), console};
}

Console console25(SerialLink& link, const testing::DriveCFolder& root) {
    auto console = std::make_shared<Console25>(link, root.path(), [] { return kStart; });
    console->start();
    console->startRecording();
    console->portButton();
    return {[console] {
                const ConsoleCounts& c = console->counts();
                return c.accepted + c.wrongLength + c.checksumError;
            },
            root.path() / fs::u8path(console25_text::kFrameRecordFile), console};
}

class ReplayIntoConsole : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ReplayIntoConsole, WritesTheRecordOfTheRecordedReads) {
    const ConsoleCase& c = GetParam();
    const std::vector<ByteBuffer> reads = recordedReads(c.protocol);
    testing::TestFolder files;
    const fs::path raw = writeRaw(files, c.protocol, reads);

    // The reads straight from a line in memory.
    testing::DriveCFolder direct;
    std::string record;
    {
        testing::FakeLink link;
        const Console console = c.make(link, direct);
        ASSERT_TRUE(link.isOpen());
        for (const ByteBuffer& read : reads) {
            link.feed(read);
        }
        ASSERT_EQ(console.reads(), reads.size());
        record = readBytes(console.record);
    }
    // One line for each frame the console accepts.
    std::size_t lines = 0;
    for (std::size_t at = record.find("\r\n"); at != std::string::npos;
         at = record.find("\r\n", at + 2)) {
        ++lines;
    }
    ASSERT_EQ(lines, reads.size() - c.rejected);

    // The same reads played back onto a pseudo-terminal, twice as fast.
    testing::TestFolder ports;
    testing::SimulatorProcess sim(COMPASS_SIM_PATH, ports.path(),
                                  {"--replay", raw.string(), "--speed", "2"});
    ASSERT_TRUE(sim.ready()) << sim.errors();
    testing::DriveCFolder replayed;
    SerialPort port{PortResolver(ports.path())};
    const Console console = c.make(port, replayed);
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(testing::pumpEvents([&] { return console.reads() >= reads.size(); }, kPatience))
        << console.reads() << " reads; " << sim.errors();
    EXPECT_EQ(console.reads(), reads.size());
    EXPECT_EQ(readBytes(console.record), record);
}

INSTANTIATE_TEST_SUITE_P(Consoles, ReplayIntoConsole,
                         ::testing::Values(ConsoleCase{"compass20", 20, 2, console20},
                                           ConsoleCase{"compass25", 25, 3, console25}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace compass
