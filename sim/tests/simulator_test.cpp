/*
 * Runs the simulator as a separate process and checks it from outside, by the bytes a console
 * reads, the report lines, the exit status and the link in the ports folder. Tests that read
 * frames start a Simulator, wait for ready(), and then open a Console on the same folder at the
 * same baud rate. Reads reach the console while events are pumped, so waiting means pumping, not
 * sleeping. The two parameterised suites cover undamaged lines and lines with faults; the
 * remaining tests cover commands, the summary and who holds the link.
 */
#include "protocol20/legacy_description.h"
#include "protocol25/command_frames.h"
#include "protocol25/description.h"
#include "protocols/protocol_table.h"
#include "simulator.h"
#include "test_folder.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <numeric>
#include <string>

namespace compass {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Console;
using testing::Simulator;

// A telemetry reading of a read, accepted as a console accepts it; empty for none.
std::optional<TelemetryReading> decode25(const ByteBuffer& read) {
    const CheckedRead accepted = acceptRead(addressedProtocol(), read);
    if (const auto* decoded = std::get_if<DecodedFrame>(&accepted)) {
        return *decoded->own.get<TelemetryReading>();
    }
    return std::nullopt;
}

// The frame decoded by its protocol's description, as a console decodes it.
std::optional<DecodedFrame> decodeWith(int protocol, const std::optional<Frame>& frame) {
    // The frame is dereferenced unchecked, so callers must first make sure the read gave one. An
    // empty result means the frame had the right shape but failed its checksum.
    return protocolNamed(std::to_string(protocol))->decode(*frame);
}

IntakeSettings intakeFor(int protocol) {
    return protocolNamed(std::to_string(protocol))->intake;
}

// What follows the hex bytes of a report line.
std::string verdict(const std::optional<std::string>& line) {
    // A timeout becomes text of its own, so a failed comparison shows that no line came.
    if (!line) {
        return "(no line)";
    }
    const auto bar = line->find(" | ");
    // Skips the three characters of the separator: "03 | ok Rate3: 5 frames a second" gives "ok
    // Rate3: 5 frames a second". A line without a separator comes back whole.
    return bar == std::string::npos ? *line : line->substr(bar + 3);
}

// The rate is kept as text because it goes to the command line unchanged.
struct LineCase {
    int protocol;
    int baud;
    const char* fps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase; otherwise failures print the parameter as raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << "protocol " << c.protocol << " at " << c.baud;
}

class SimulatorLine : public ::testing::TestWithParam<LineCase> {
protected:
    // GoogleTest builds a new fixture for each test, so the cases do not share this object.
    testing::TestFolder folder_;
};

// With no fault option given, a read that is not exactly one valid frame is a failure.
TEST_P(SimulatorLine, EveryFrameDecodes) {
    const LineCase& c = GetParam();
    // Whole frames in one write: byte pacing (its timing is the transmitter's
    // tests') lets a busy machine hold a byte back past the settle rule.
    Simulator simulator(folder_.path(),
                        {"--protocol", QString::number(c.protocol), "--baud",
                         QString::number(c.baud), "--fps", c.fps, "--pace", "frame"});
    ASSERT_TRUE(simulator.ready());
    Console console(folder_.path(), intakeFor(c.protocol), c.baud);
    ASSERT_TRUE(console.open());
    ASSERT_TRUE(console.waitForReads(8, 20s));

    const auto reads = console.reads();
    std::vector<double> headings;
    for (const IntakeResult& read : reads) {
        ASSERT_TRUE(read.frame.has_value());
        const std::optional<DecodedFrame> decoded = decodeWith(c.protocol, read.frame);
        ASSERT_TRUE(decoded) << "checksum";
        // The pointer is null when the frame holds another kind of reading, so address and status
        // are checked only where the protocol supplies them.
        if (const auto* reading = decoded->own.get<TelemetryReading>()) {
            EXPECT_EQ(reading->address, 1);
            EXPECT_EQ(reading->status, 0);
        }
        headings.push_back(decoded->common.heading);
    }
    // adjacent_find returns end when no two neighbours are equal; one repeated heading fails the
    // test.
    EXPECT_TRUE(std::adjacent_find(headings.begin(), headings.end()) == headings.end())
        << "the turntable turns from frame to frame";
}

// The slower lines ask for 3 frames a second because 5 would not fit: at 1200 baud a 25-byte frame
// takes about 208 ms, more than the 200 ms period.
INSTANTIATE_TEST_SUITE_P(Protocols, SimulatorLine,
                         ::testing::Values(LineCase{25, 2400, "5"}, LineCase{20, 2400, "5"},
                                           LineCase{25, 1200, "3"}, LineCase{20, 1200, "3"}));

class SimulatorTest : public ::testing::Test {
protected:
    testing::TestFolder folder_;
};

// The steps build on one another. The address write moves the module from 1 to 5, so commands
// before it go to 1, those after it must go to 5, and a late command to 1 is there to be rejected.
TEST_F(SimulatorTest, ReportsCommandsAndActsOnThem) {
    Simulator simulator(folder_.path(), {"--fps", "5", "--baud", "2400", "--pace", "frame"});
    ASSERT_TRUE(simulator.ready());
    Console console(folder_.path(), addressedProtocol().intake, 2400);
    ASSERT_TRUE(console.open());
    SerialPort& port = console.port();
    ASSERT_TRUE(console.waitForReads(2));

    ASSERT_TRUE(SendCommand(port, 1, CommandCode::SingleOutput));
    // Compared whole, to pin down the hex bytes as well as the verdict; the later checks look at
    // the verdict alone.
    EXPECT_EQ(simulator.nextLine(),
              "AA AA 04 01 A2 A7 | ok SingleOutput: one frame, then none until ContinuousOutput");
    testing::pumpEventsFor(600ms); // the frame on its way and the single one
    const std::size_t afterSingle = console.takes().size();
    // At 5 frames a second this is four more periods, so a module still sending would add reads.
    testing::pumpEventsFor(800ms);
    EXPECT_EQ(console.takes().size(), afterSingle) << "no frames after the single one";

    ASSERT_TRUE(SendCommand(port, 1, CommandCode::ContinuousOutput));
    // The rate from the command line survives the single output and is taken up again.
    EXPECT_EQ(verdict(simulator.nextLine()), "ok ContinuousOutput: 5 frames a second");
    EXPECT_TRUE(console.waitForReads(afterSingle + 3));

    ASSERT_TRUE(SendCommand(port, 1, CommandCode::HardIronCalStart));
    EXPECT_EQ(verdict(simulator.nextLine()), "ok HardIronCalStart: collecting hard-iron data");
    ASSERT_TRUE(SendCommand(port, 1, CommandCode::HardIronCalEnd));
    EXPECT_EQ(verdict(simulator.nextLine()),
              "ok HardIronCalEnd: frames carry status 209 until the next command");
    // Counted only after the report has arrived, so frames from this index on were read after the
    // command took effect. The check starts one further: with 10 frames counted, index 10 is
    // passed over and 11 is the first that must carry 209.
    const std::size_t beforeResult = console.frames().size();
    ASSERT_TRUE(console.waitForReads(console.takes().size() + 4));
    const auto frames = console.frames();
    // The frame that was on its way may still carry the old status.
    for (std::size_t i = beforeResult + 1; i < frames.size(); ++i) {
        EXPECT_EQ(decode25(frames[i])->status, 209) << "frame " << i;
    }

    ASSERT_TRUE(port.write(encodeAddressWriteFrame(1, 5)));
    EXPECT_EQ(verdict(simulator.nextLine()), "ok address write: 1 -> 5");
    // Three more reads leave the frame that was on its way well behind, so the last one shows the
    // new address.
    ASSERT_TRUE(console.waitForReads(console.takes().size() + 3));
    const auto reading = decode25(console.frames().back());
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->address, 5);
    EXPECT_EQ(reading->status, 0) << "the address write was the next command";

    ASSERT_TRUE(SendCommand(port, 1, CommandCode::Rate1));
    EXPECT_EQ(verdict(simulator.nextLine()), "rejected: address 1, this module answers to 5");
    ByteBuffer damaged = encodeCommandFrame(5, 0x01);
    // Flips all bits of the last byte, the checksum: 00 becomes FF, the pair the report names.
    damaged.back() ^= 0xFF;
    ASSERT_TRUE(port.write(damaged));
    EXPECT_EQ(verdict(simulator.nextLine()), "rejected: checksum FF, the bytes give 00");

    std::array<float, kCoefficientCount> values{};
    // Only the first and last places are set, so a shifted, reversed or shortened list shows in
    // the report. Both values are exact in binary and print without rounding.
    values[0] = 1.0f;
    values[25] = -0.125f;
    // Both frames are written before any report is read; the two lines are then taken in the order
    // of the commands.
    ASSERT_TRUE(SendCommand(port, 5, CommandCode::AngleCompStart));
    ASSERT_TRUE(port.write(encodeCoefficientFrame(5, values)));
    EXPECT_EQ(verdict(simulator.nextLine()), "ok AngleCompStart: waiting for the coefficients");
    EXPECT_EQ(verdict(simulator.nextLine()),
              "ok AngleCompWrite: 26 coefficients stored: 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
              "0 0 0 0 0 0 -0.125");
}

TEST_F(SimulatorTest, OlderModuleTakesSingleBytes) {
    Simulator simulator(folder_.path(), {"--protocol", "20"});
    ASSERT_TRUE(simulator.ready());
    Console console(folder_.path(), legacyProtocol().intake);
    ASSERT_TRUE(console.open());
    // Here one byte is a whole command, written by itself. The unknown 0x77 must still give a
    // report line, so that a bad command is never passed over in silence.
    for (std::uint8_t byte : ByteBuffer{0x03, 0xA4, 0x77}) {
        ASSERT_TRUE(console.port().write({byte}));
    }
    EXPECT_EQ(simulator.nextLine(), "03 | ok Rate3: 5 frames a second");
    EXPECT_EQ(simulator.nextLine(), "A4 | ok ContinuousOutput: 5 frames a second");
    EXPECT_EQ(simulator.nextLine(), "77 | rejected: no command has this code");
}

// The options serve twice: they go to the simulator, and the test reads the shares back out of
// them to know what to expect. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores.
struct FaultCase {
    const char* name;
    int protocol;
    QStringList options;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class SimulatorFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    testing::TestFolder folder_;
};

// The reads by the shape of the fault that made them.
struct ReadShapes {
    int good = 0;
    int badChecksum = 0;
    int split = 0;
    // Counts reads, not frames: one read of two frames run together adds one.
    int merged = 0;
    int noise = 0;
};

// The reads must line up as whole faults: a split frame is two pieces that
// make one frame, and a noise burst directly follows its frame.
void countShapes(const Console& console, int protocol, ReadShapes& shapes) {
    const std::size_t length = protocolNamed(std::to_string(protocol))->intake.frameLength;
    const std::vector<IntakeResult> reads = console.reads();
    // True only while the read just before was a whole frame, with a good checksum or a bad one.
    // Two noise bursts in a row, or noise after a split frame, therefore fail.
    bool afterFrame = false;
    std::size_t firstPiece = 0; // length of a split frame's first piece; 0: none pending
    // A first piece still pending when the reads run out is neither counted nor a failure, since
    // the wait may end between the two halves.
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const IntakeResult& read = reads[i];
        // The console's read handler adds to both lists once per read, so the same index means the
        // same read.
        const std::size_t size = console.takes()[i];
        if (read.frame) {
            ASSERT_EQ(size, length);
            EXPECT_EQ(firstPiece, 0u) << "read " << i << ": a piece without its other half";
            if (decodeWith(protocol, read.frame)) {
                ++shapes.good;
            } else {
                ++shapes.badChecksum;
            }
            afterFrame = true;
            continue;
        }
        ASSERT_FALSE(read.frame.has_value());
        EXPECT_EQ(read.errorText, protocol == 25 ? "数据接收错误" : "");
        // A pending first piece is settled before the size is looked at. With a first piece of 10
        // bytes in a 25-byte frame, only a read of 15 completes it, whatever shape 15 bytes would
        // suggest alone.
        if (firstPiece != 0) {
            EXPECT_EQ(firstPiece + size, length) << "read " << i << ": the second piece";
            firstPiece = 0;
            ++shapes.split;
        } else if (size == 2 * length) {
            ++shapes.merged;
        } else if (size >= 1 && size <= 4) {
            EXPECT_TRUE(afterFrame) << "read " << i << ": noise that follows no frame";
            ++shapes.noise;
        } else if (size > 4 && size < length) {
            // Longer than the longest noise burst and shorter than a frame, so this can only be
            // the first half of a split frame; the next read has to supply the rest.
            firstPiece = size;
        } else {
            ADD_FAILURE() << "read " << i << ": " << size << " bytes";
        }
        afterFrame = false;
    }
}

// Each read of the intake is one of the shapes the fault options make, and it
// gives exactly the intake's and the decoder's specified result.
TEST_P(SimulatorFaults, GiveTheSpecifiedIntakeErrors) {
    const FaultCase& c = GetParam();
    // Whole frames in one write, and a slow line whose pauses outlast a
    // console held up by a busy machine, so that every read has the shape its
    // fault gave it. Seed 8 brings every fault of the mixed cases within the
    // first frames.
    Simulator simulator(folder_.path(),
                        QStringList{"--protocol", QString::number(c.protocol), "--baud", "600",
                                    "--fps", "2", "--seed", "8", "--pace", "frame"} +
                            c.options);
    ASSERT_TRUE(simulator.ready());
    Console console(folder_.path(), intakeFor(c.protocol), 600);
    ASSERT_TRUE(console.open());
    ASSERT_TRUE(console.waitForReads(8, 30s));

    std::string sizes = "read lengths:";
    for (std::size_t size : console.takes()) {
        sizes += " " + std::to_string(size);
    }
    // Adds the list of read lengths to any failure from here on, including those inside
    // countShapes.
    SCOPED_TRACE(sizes);
    ReadShapes shapes;
    countShapes(console, c.protocol, shapes);
    // A failed ASSERT in countShapes leaves only that function. Without this check the test would
    // go on to judge half-filled counts.
    if (HasFatalFailure()) {
        return;
    }
    // The names bind by position, so they must follow the field order of ReadShapes; all are int,
    // and a swap would compile.
    const auto [good, badChecksum, split, merged, noise] = shapes;
    // The share is the word after the option: in Mixed25 "--split" is at index 2 and its "0.2" at
    // index 3. An option that is absent counts as a share of 0.
    const auto share = [&c](const char* option) {
        const auto at = c.options.indexOf(option);
        return at < 0 ? 0.0 : c.options[at + 1].toDouble();
    };
    // A share of zero allows no such read at all. Any other share needs at least one, which in the
    // mixed cases depends on the chosen seed.
    const auto expectSome = [](int count, double optionShare, const char* what) {
        if (optionShare == 0) {
            EXPECT_EQ(count, 0) << what;
        } else {
            EXPECT_GT(count, 0) << what;
        }
    };
    expectSome(badChecksum, share("--bad-checksum"), "bad checksums");
    expectSome(split, share("--split"), "split frames");
    expectSome(merged, share("--merge"), "merged frames");
    expectSome(noise, share("--noise"), "noise bursts");
    // Noise is left out of the sum because it follows a frame that is itself good. Mixed25 adds up
    // to 0.6, so good frames must appear; a split share of 1 leaves none.
    if (share("--bad-checksum") + share("--split") + share("--merge") < 1) {
        EXPECT_GT(good, 0);
    } else {
        EXPECT_EQ(good, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, SimulatorFaults,
    ::testing::Values(
        FaultCase{"BadChecksum25", 25, {"--bad-checksum", "1"}},
        FaultCase{"Split25", 25, {"--split", "1"}}, FaultCase{"Merge25", 25, {"--merge", "1"}},
        FaultCase{"Noise25", 25, {"--noise", "1"}},
        FaultCase{"Mixed25",
                  25,
                  {"--bad-checksum", "0.2", "--split", "0.2", "--merge", "0.2", "--noise", "0.2"}},
        FaultCase{"Split20", 20, {"--split", "1"}}, FaultCase{"Merge20", 20, {"--merge", "1"}},
        FaultCase{"Noise20", 20, {"--noise", "1"}},
        FaultCase{"Mixed20", 20, {"--split", "0.25", "--merge", "0.25", "--noise", "0.25"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SimulatorTest, EndsCleanlyOnSignalsAndRemovesItsLink) {
    for (int signal : {SIGTERM, SIGINT}) {
        Simulator simulator(folder_.path(), {});
        ASSERT_TRUE(simulator.ready());
        EXPECT_EQ(simulator.end(signal), 0) << signal;
        // symlink_status looks at the link itself. A plain exists() would follow it, and a link
        // left pointing to a vanished device would pass as removed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(simulator.link()))) << signal;
    }
}

// A benchmark reads "frames sent" off the summary; it must count exactly what
// went out, whole frames apart from damaged ones.
TEST_F(SimulatorTest, SummaryAtTheEndCountsTheFramesThatWentOut) {
    Simulator simulator(folder_.path(), {"--baud", "2400", "--fps", "5", "--bad-checksum", "0.3",
                                         "--pace", "frame"});
    ASSERT_TRUE(simulator.ready());
    Console console(folder_.path(), addressedProtocol().intake, 2400);
    ASSERT_TRUE(console.open());
    ASSERT_TRUE(console.waitForReads(6));
    // Stops the stream first, so that the simulator is not ended while a frame it has counted is
    // still unread.
    ASSERT_TRUE(SendCommand(console.port(), 1, CommandCode::SingleOutput));
    ASSERT_TRUE(simulator.nextLine());
    // The frame on its way and the single one follow; then the line stays quiet.
    std::size_t reads = 0;
    // Repeats until a whole 600 ms, three frame periods, brings no new read.
    do {
        reads = console.takes().size();
        testing::pumpEventsFor(600ms);
    } while (console.takes().size() != reads);
    EXPECT_EQ(simulator.end(SIGTERM), 0);

    int good = 0;
    int bad = 0;
    for (const IntakeResult& read : console.reads()) {
        ASSERT_TRUE(read.frame.has_value());
        // With only bad checksums asked for, each read is one full frame and the decoder alone
        // tells the two kinds apart.
        ++(decodeWith(25, read.frame) ? good : bad);
    }
    // Without a damaged frame the comparison would not show that the two counts are kept apart.
    EXPECT_GT(bad, 0);
    const std::string summary = "compass-sim: " + std::to_string(good) + " frames sent, " +
                                std::to_string(bad) + " damaged (" + std::to_string(bad) +
                                " with a bad checksum, 0 split, 0 run together), 0 noise bursts";
    EXPECT_NE(simulator.errors().find(summary), std::string::npos) << simulator.errors();
    // Whole frames written at once, each after its line time and the pause:
    // every good one went out cleanly, however late a write came.
    EXPECT_NE(
        simulator.errors().find("compass-sim: sent cleanly: " + std::to_string(good) + " frames"),
        std::string::npos)
        << simulator.errors();
}

TEST_F(SimulatorTest, TakesOverTheLinkOfOneThatWasKilled) {
    const fs::path link = folder_.path() / "com1";
    // From the second round on, the simulator starts over the link its killed predecessor left, so
    // taking over is tried more than once.
    for (int round = 0; round < 3; ++round) {
        Simulator killed(folder_.path(), {"--baud", "4800"});
        ASSERT_TRUE(killed.ready());
        EXPECT_EQ(killed.end(SIGKILL), -1);
        EXPECT_TRUE(fs::is_symlink(link)) << "a killed simulator leaves its link";
    }
    Simulator simulator(folder_.path(), {"--baud", "4800"});
    testing::pumpEventsFor(200ms);
    ASSERT_TRUE(simulator.ready());
    Console console(folder_.path(), addressedProtocol().intake, 4800);
    ASSERT_TRUE(console.open());
    EXPECT_TRUE(console.waitForReads(2));
}

TEST_F(SimulatorTest, SecondSimulatorOnTheSamePortRefuses) {
    Simulator first(folder_.path(), {});
    ASSERT_TRUE(first.ready());
    // Remembering the link's target shows later that the second simulator did not replace the
    // link, even for a moment that left another device behind.
    const fs::path device = fs::read_symlink(first.link());
    Simulator second(folder_.path(), {});
    EXPECT_EQ(second.finish(), 1);
    EXPECT_EQ(fs::read_symlink(first.link()), device);
    EXPECT_TRUE(first.running());
    EXPECT_EQ(first.end(SIGTERM), 0);
    // The refused start must not cost the first simulator its link: it still owns it and removes
    // it on ending.
    EXPECT_FALSE(fs::exists(fs::symlink_status(first.link())));
}

// The counterpart of taking over a dead link: here the terminal behind the link is held open by
// the test itself, so the simulator must give up and leave the link as it was.
TEST_F(SimulatorTest, LeavesAPortThatIsTakenAlone) {
    testing::PseudoTerminal other;
    fs::create_symlink(other.slave(), folder_.path() / "com1");
    Simulator simulator(folder_.path(), {});
    EXPECT_EQ(simulator.finish(), 1) << "refuses to start";
    EXPECT_EQ(fs::read_symlink(folder_.path() / "com1"), fs::path(other.slave()));
}

} // namespace
} // namespace compass
