/*
 * Explains in words why a run failed or recorded nothing, and settles its exit status.
 * notASerialPort() looks at what a refused path really is. noFrameHint() reads the run's counters
 * from the plainest cause to the mixed one and hands over to leftOutHint() when intact frames were
 * set aside. runStatus() lowers a run that looked successful if no frame was accepted or nothing
 * was published.
 */
#include "logger/run_report.h"

#include "logger/exit_status.h"
#include "platform/file.h"

#include <vector>

namespace compass::logger {

std::optional<std::string> notASerialPort(const std::filesystem::path& device,
                                          const OpenResult& refused) {
    using platform::File;
    using Kind = platform::FileStatus::Kind;
    // Only this failure is looked into; with any other one, or when there is nothing to add, the
    // result is empty.
    if (refused.failure != PortFailure::NotFound) {
        return std::nullopt;
    }
    platform::FileStatus info;
    // Links are followed: a bench names its line by a link of its own.
    if (platform::pathStatus(device, File::Links::Follow, info)) {
        return std::nullopt;
    }
    switch (info.kind) {
    case Kind::Fifo:
        return "a FIFO";
    case Kind::Socket:
        return "a socket";
    case Kind::Directory:
        return "a folder";
    case Kind::Regular:
        return "a regular file";
    case Kind::BlockDevice:
        return "a block device";
    // A character device may well be a serial line, so it alone goes on to the checks below.
    case Kind::CharacterDevice:
        break;
    default:
        return "no device";
    }
    // Opening it would make a new pseudo-terminal, whose other side nobody holds.
    if (info.deviceMajor == 5 && info.deviceMinor == 2) {
        return "the pseudo-terminal multiplexer; give the /dev/pts/N of a line";
    }
    if (refused.noTerminal) {
        return "a character device that is no terminal";
    }
    return std::nullopt;
}

namespace {

// Good frames came, but none a module of the run's address sends: what each
// kind of read was, in one sentence.
std::string leftOutHint(const LogCounts& counts, const LogOptions& options,
                        const std::string& checkBaud) {
    std::vector<std::string> parts;
    const std::uint64_t rejected = counts.wrongLength + counts.badChecksum;
    if (rejected > 0) {
        parts.push_back(std::to_string(rejected) + " reads were no frame (" +
                        std::to_string(counts.wrongLength) + " of the wrong length, " +
                        std::to_string(counts.badChecksum) + " with a bad checksum)");
    }
    if (counts.otherAddress > 0) {
        parts.push_back(std::to_string(counts.otherAddress) +
                        " frames came from another address than " +
                        std::to_string(options.address));
    }
    if (counts.implausible > 0) {
        parts.push_back(std::to_string(counts.implausible) +
                        " frames were implausible (heading 360° or more, tilt beyond 180°)");
    }
    std::string hint;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Three parts join as "A, B and C", two as "A and B".
        hint += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    // Rejected or implausible reads point to the line settings. If frames from another address are
    // all there is, the rate was evidently right and only the address is worth checking.
    const bool wrongRate = rejected > 0 || counts.implausible > 0;
    const std::string checkAddress = "--address (" + std::to_string(options.address) + " now)";
    return hint + ": " +
           (wrongRate ? checkBaud + (counts.otherAddress > 0 ? ", and " + checkAddress : "")
                      : "check " + checkAddress);
}

} // namespace

// The wording holds for a run with no accepted frame, which the caller has to make sure of.
std::string noFrameHint(const LogCounts& counts, const LogOptions& options) {
    const std::string check =
        "check --baud (" + std::to_string(options.baud) + " now) and --protocol";
    const std::uint64_t rejected = counts.wrongLength + counts.badChecksum;
    if (counts.reads == 0) {
        return "no read came from the line in the whole run: check that the module is on, "
               "connected to this port and sending (--continuous starts it)";
    }
    // Past this point neither counter of set-aside frames was raised, so with nothing accepted
    // each read was a rejection and rejected is above zero.
    if (counts.implausible > 0 || counts.otherAddress > 0) {
        return leftOutHint(counts, options, check);
    }
    if (counts.wrongLength == rejected) {
        std::string hint =
            "all " + std::to_string(rejected) + " reads were of the wrong length: " + check;
        // The other protocol is named only if every rejected read had a length that matched one; a
        // single stray length drops the hint.
        if (counts.otherProtocolLength == rejected && counts.otherProtocol != nullptr) {
            hint += " (each was as long as a frame of protocol " +
                    std::string(counts.otherProtocol->name) + ")";
        }
        return hint;
    }
    if (counts.badChecksum == rejected) {
        return "all " + std::to_string(rejected) + " reads failed the checksum: " + check;
    }
    // Both kinds occurred: 3 wrong lengths and 2 bad checksums read as "none of the 5 reads".
    return "none of the " + std::to_string(rejected) + " reads was a frame (" +
           std::to_string(counts.wrongLength) + " of the wrong length, " +
           std::to_string(counts.badChecksum) + " with a bad checksum): " + check;
}

int runStatus(int status, const LogCounts& counts, std::optional<std::uint64_t> published) {
    // An earlier failure outranks what the counters say.
    if (status != kRecorded) {
        return status;
    }
    // Kept implausible frames are not in accepted, so a run can have written rows and still end
    // here.
    if (counts.accepted == 0) {
        return kNoFrameAccepted;
    }
    // An empty published skips this check; only a count that is present and zero changes the
    // status.
    if (published && *published == 0) {
        return kNothingPublished;
    }
    return kRecorded;
}

} // namespace compass::logger
