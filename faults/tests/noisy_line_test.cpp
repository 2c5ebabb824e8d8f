// A line that carries noise, bad checksums and frames cut apart or run
// together: only good frames change what the window shows or reach a file,
// and every bad read gets its specified text.
#include "fault_fixture.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace compass::faults {
namespace {

// COMPASS_FAULT_NOISE_SECONDS sets how long the line stays noisy (10 s by default).
std::chrono::milliseconds noisyFor() {
    const char* seconds = std::getenv("COMPASS_FAULT_NOISE_SECONDS");
    return std::chrono::seconds(seconds ? std::atoi(seconds) : 10);
}

std::string echoOf(const ByteBuffer& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string echo;
    for (std::uint8_t b : bytes) {
        if (b >= 16) {
            echo += digits[b >> 4];
        }
        echo += digits[b & 15];
        echo += ' ';
    }
    return echo;
}

// Everything the window shows of a frame, apart from the status line.
std::map<std::string, std::string> readouts(const std::map<std::string, std::string>& shown,
                                            const std::string& statusLine) {
    auto kept = shown;
    kept.erase(statusLine);
    return kept;
}

TEST_P(EachConsole, NoisyLine) {
    const Program program = GetParam();
    TestFolder folder;
    std::vector<std::string> options = fullRate(program);
    for (const char* fault : {"--split", "--merge", "--noise"}) {
        options.insert(options.end(), {fault, "0.1"});
    }
    if (program == Program::Compass25) {
        options.insert(options.end(), {"--bad-checksum", "0.1"});
    }
    Simulator sim(program, folder, options);
    Console console(program, folder);
    startStreaming(console);
    console.pump(noisyFor());
    console.click(kPortButton); // the port closes before the line goes
    console.pump(200ms);
    sim.stop(); // it says what it sent as it ends

    const std::string echoLine = console.shownName(kEchoLine);
    // compass20 tells nothing of a bad read.
    const std::string statusLine =
        program == Program::Compass25 ? console.shownName(kAddressLine) : std::string();
    int good = 0, wrongLength = 0, badChecksum = 0;
    std::optional<std::map<std::string, std::string>> last;
    for (const Read& read : console.reads()) {
        if (!read.shown) {
            continue;
        }
        const auto& shown = *read.shown;
        const bool whole = static_cast<int>(read.bytes.size()) == frameLength(program);
        if (goodFrame(program, read.bytes)) {
            ++good;
            EXPECT_EQ(shown.at(echoLine), echoOf(read.bytes));
            if (program == Program::Compass25) {
                EXPECT_EQ(shown.at(statusLine), "当前地址: " + std::to_string(read.bytes[3]));
            }
        } else {
            whole ? ++badChecksum : ++wrongLength;
            if (program == Program::Compass25) {
                EXPECT_EQ(shown.at(statusLine), whole ? "数据校验错误" : "数据接收错误");
            }
            if (last) {
                EXPECT_EQ(readouts(shown, statusLine), readouts(*last, statusLine))
                    << read.bytes.size() << " bytes";
            }
        }
        last = shown;
    }
    RecordProperty("goodReads", good);
    RecordProperty("wrongLengthReads", wrongLength);
    RecordProperty("badChecksumReads", badChecksum);
    SCOPED_TRACE(std::to_string(good) + " good reads, " + std::to_string(wrongLength) +
                 " of a wrong length, " + std::to_string(badChecksum) + " with a bad checksum");
    // The faults did reach the window, and most frames came through: at
    // least half of those the simulator sent undamaged. Not a share of the
    // bad reads, which a reader held up on a busy machine multiplies when it
    // takes a frame together with its neighbour.
    EXPECT_GT(wrongLength, 10);
    if (program == Program::Compass25) {
        EXPECT_GT(badChecksum, 10);
    }
    const std::string said = sim.process().errorOutput();
    // "compass-sim: 484 frames sent, 252 damaged (...)"
    const std::size_t sentAt = said.find(" frames sent, ");
    ASSERT_NE(sentAt, std::string::npos) << said;
    const std::size_t from = said.rfind(' ', sentAt - 1) + 1;
    const int undamaged = std::stoi(said.substr(from, sentAt - from)) -
                          std::stoi(said.substr(sentAt + std::strlen(" frames sent, ")));
    EXPECT_GT(undamaged, 100) << said;
    EXPECT_GT(good, undamaged / 2) << said;

    // One record line for every good frame, and nothing else.
    const RecordFile record = readRecordFile(folder.driveC() / facts(program).recordFile);
    EXPECT_EQ(record.lines.size(), static_cast<std::size_t>(good));
    expectRecordOfShownFrames(console, record);
}

} // namespace
} // namespace compass::faults
