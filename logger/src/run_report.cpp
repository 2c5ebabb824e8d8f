#include "logger/run_report.h"

#include "logger/exit_status.h"
#include "platform/file.h"

namespace compass::logger {

std::optional<std::string> notASerialPort(const std::filesystem::path& device) {
    using platform::File;
    using Kind = platform::FileStatus::Kind;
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
    case Kind::CharacterDevice:
        break;
    default:
        return "no device";
    }
    // Opening it would make a new pseudo-terminal, whose other side nobody holds.
    if (info.deviceMajor == 5 && info.deviceMinor == 2) {
        return "the pseudo-terminal multiplexer; give the /dev/pts/N of a line";
    }
    std::error_code error;
    const File opened = File::open(device, File::Access::Read, File::Creation::Existing,
                                   File::Links::Follow, error);
    if (error) {
        return std::nullopt; // in use or no access: the port says which
    }
    if (!opened.isTerminal()) {
        return "a character device that is no terminal";
    }
    return std::nullopt;
}

std::string noFrameHint(const LogCounts& counts, const LogOptions& options) {
    const std::string check =
        "check --baud (" + std::to_string(options.baud) + " now) and --protocol";
    const std::uint64_t rejected = counts.wrongLength + counts.badChecksum;
    if (counts.reads == 0) {
        return "no read came from the line in the whole run: check that the module is on, "
               "connected to this port and sending (--continuous starts it)";
    }
    if (counts.wrongLength == rejected) {
        std::string hint =
            "all " + std::to_string(rejected) + " reads were of the wrong length: " + check;
        if (counts.otherProtocolLength == rejected && counts.otherProtocol != nullptr) {
            hint += " (each was as long as a frame of protocol " +
                    std::string(counts.otherProtocol->name) + ")";
        }
        return hint;
    }
    if (counts.badChecksum == rejected) {
        return "all " + std::to_string(rejected) + " reads failed the checksum: " + check;
    }
    return "none of the " + std::to_string(rejected) + " reads was a frame (" +
           std::to_string(counts.wrongLength) + " of the wrong length, " +
           std::to_string(counts.badChecksum) + " with a bad checksum): " + check;
}

int runStatus(int status, const LogCounts& counts, std::optional<std::uint64_t> published) {
    if (status != kRecorded) {
        return status;
    }
    if (counts.accepted == 0) {
        return kNoFrameAccepted;
    }
    if (published && *published == 0) {
        return kNothingPublished;
    }
    return kRecorded;
}

} // namespace compass::logger
