/*
 * Pins down what the logger tells its user when a run yields nothing useful: why a path was
 * refused as a port, which option to check when no frame was accepted, and the exit status. Each
 * test feeds hand-made results or counts to notASerialPort, noFrameHint or runStatus and compares
 * the answer, so no serial line is needed. The path test works on real nodes of the file system,
 * because the answer depends on what the path is as well as on how the open failed.
 */
#include "logger/exit_status.h"
#include "logger/run_report.h"
#include "protocol20/legacy_description.h"
#include "protocol25/description.h"
#include "test_folder.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace compass::logger {
namespace {

TEST(RunReport, NotASerialPortSaysWhatThePathIs) {
    testing::TestFolder folder;
    const auto fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto socketPath = folder.path() / "socket";
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // The bind puts the socket's node into the folder; a socket that is only created has no name
    // there, and its path would be as missing as the "missing" case.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const OpenResult notFound{PortFailure::NotFound, {}};
    // As the port tells a device that opened and took no line settings.
    const OpenResult noTerminal{PortFailure::NotFound, {}, true};
    const struct {
        std::filesystem::path path;
        OpenResult refused;
        const char* says; // null: a port, or for the port to say
    } cases[] = {
        {fifo, notFound, "a FIFO"},
        {socketPath, notFound, "a socket"},
        {folder.path(), notFound, "a folder"},
        {folder.write("file", "x"), notFound, "a regular file"},
        {"/dev/null", noTerminal, "a character device that is no terminal"},
        {"/dev/zero", noTerminal, "a character device that is no terminal"},
        {"/dev/ptmx", notFound, "the pseudo-terminal multiplexer"},
        {folder.path() / "missing", notFound, nullptr},
        // A terminal the port would not take (a system's own) it names itself.
        {"/dev/tty", notFound, nullptr},
        // In use or out of reach: the port's words, whatever the path is.
        {fifo, {PortFailure::InUse, {}}, nullptr},
        {"/dev/null", {PortFailure::AccessDenied, "root"}, nullptr},
    };
    for (const auto& c : cases) {
        // Both arguments count: the same FIFO is named after NotFound and yields nothing after
        // InUse.
        const auto what = notASerialPort(c.path, c.refused);
        if (c.says == nullptr) {
            EXPECT_FALSE(what) << c.path;
        } else {
            // ASSERT rather than EXPECT, since the next line dereferences the result.
            ASSERT_TRUE(what) << c.path;
            EXPECT_NE(what->find(c.says), std::string::npos) << *what;
        }
    }
    ::close(s);
}

TEST(RunReport, TheHintFollowsWhatTheReadsWere) {
    LogOptions options;
    options.baud = 38400;
    // The run reads the legacy protocol, so the case that carries addressedProtocol() stands for a
    // line speaking the other one.
    options.protocol = &legacyProtocol();
    const struct {
        // Filled by position: the first number is the reads, the third those of the wrong length,
        // the fourth those with a bad checksum. So {5, 0, 2, 3, 0, 0} is 5 reads, 2 and 3 of each
        // kind. Reordering the integer fields of LogCounts would still compile and change what
        // these cases mean.
        LogCounts counts;
        const char* says;
    } cases[] = {
        {{}, "no read came from the line"},
        {{63, 0, 63, 0, 0, 0}, "all 63 reads were of the wrong length: check --baud (38400 now)"},
        {{118, 0, 118, 0, 118, 0, &addressedProtocol()}, "as long as a frame of protocol 25"},
        {{5, 0, 0, 5, 0, 0}, "all 5 reads failed the checksum"},
        {{5, 0, 2, 3, 0, 0}, "none of the 5 reads was a frame (2 of the wrong length, 3 with"},
    };
    for (const auto& c : cases) {
        const std::string hint = noFrameHint(c.counts, options);
        // Only a part of the hint is compared, so the wording around it may change.
        EXPECT_NE(hint.find(c.says), std::string::npos) << hint;
    }
    // The counterpart of the 118-read case: there the fifth count equals the wrong-length reads,
    // here it is 0, and wrong lengths alone must not suggest another protocol.
    EXPECT_EQ(noFrameHint({63, 0, 63, 0, 0, 0}, options).find("protocol 25"), std::string::npos);
}

// Good frames that were left out: the hint says what each kind of read was
// and which option to look at.
TEST(RunReport, TheHintCountsFramesLeftOut) {
    LogOptions options;
    options.baud = 38400;
    options.address = 4;
    // Sets the fields by name and keeps the total consistent: counts(2, 0, 1, 5) gives 8 reads, of
    // which the hint calls only 2 "no frame", the other 6 being frames that were left out.
    const auto counts = [](std::uint64_t length, std::uint64_t checksum, std::uint64_t implausible,
                           std::uint64_t otherAddress) {
        LogCounts c;
        c.reads = length + checksum + implausible + otherAddress;
        c.wrongLength = length;
        c.badChecksum = checksum;
        c.implausible = implausible;
        c.otherAddress = otherAddress;
        return c;
    };
    const struct {
        LogCounts counts;
        const char* hint;
    } cases[] = {
        {counts(0, 0, 11, 0), "11 frames were implausible (heading 360° or more, tilt beyond "
                              "180°): check --baud (38400 now) and --protocol"},
        {counts(990, 10, 11, 0),
         "1000 reads were no frame (990 of the wrong length, 10 with a bad checksum) and 11 "
         "frames were implausible (heading 360° or more, tilt beyond 180°): check --baud (38400 "
         "now) and --protocol"},
        {counts(0, 0, 0, 5), "5 frames came from another address than 4: check --address (4 now)"},
        {counts(2, 0, 1, 5),
         "2 reads were no frame (2 of the wrong length, 0 with a bad checksum), 5 frames came "
         "from another address than 4 and 1 frames were implausible (heading 360° or more, tilt "
         "beyond 180°): check --baud (38400 now) and --protocol, and --address (4 now)"},
    };
    for (const auto& c : cases) {
        // The whole text is compared here, so the order of the clauses, the joining words and the
        // options named are all fixed; --address is named only in the cases with frames from
        // another address.
        EXPECT_EQ(noFrameHint(c.counts, options), c.hint);
    }
    LogCounts implausibleOnly = counts(0, 0, 3, 0);
    // Reads did arrive, but with all 3 implausible the run still ends as one without an accepted
    // frame, although it is passed in as kRecorded.
    EXPECT_EQ(runStatus(kRecorded, implausibleOnly, std::nullopt), kNoFrameAccepted);
}

TEST(RunReport, StatusByWhatWasRecorded) {
    const LogCounts none{};
    const LogCounts some{5, 5, 0, 0, 0, 5};
    EXPECT_EQ(runStatus(kRecorded, some, std::nullopt), kRecorded);
    EXPECT_EQ(runStatus(kRecorded, some, 3), kRecorded);
    // A count of 0 differs from no count at all: nullopt leaves the status at kRecorded, while 0
    // turns the same counts into kNothingPublished.
    EXPECT_EQ(runStatus(kRecorded, some, 0), kNothingPublished);
    // Both conditions hold here, and the missing frames take precedence over the 0 published.
    EXPECT_EQ(runStatus(kRecorded, none, 0), kNoFrameAccepted);
    // A failed set-up keeps its own status; the empty counts don't turn it into kNoFrameAccepted.
    EXPECT_EQ(runStatus(kSetUpFailed, none, std::nullopt), kSetUpFailed);
}

} // namespace
} // namespace compass::logger
