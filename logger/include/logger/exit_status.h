#pragma once

#include <array>

namespace compass::logger {

// How a run ended, for a station's script: each status has one meaning.
enum ExitStatus : int {
    kRecorded = 0,         // recorded what it was asked to
    kSetUpFailed = 1,      // a port, file or broker failure (set-up or during the run)
    kUsageError = 2,       // the command line
    kNoFrameAccepted = 3,  // the run ended without a single accepted frame
    kNothingPublished = 4, // frames were accepted, none reached the broker
};

struct ExitStatusMeaning {
    int status;
    const char* meaning;
};

// The table --help and the README show.
inline constexpr std::array kExitStatuses{
    ExitStatusMeaning{kRecorded, "the run recorded what it was asked to"},
    ExitStatusMeaning{kSetUpFailed,
                      "a port, file or broker failure (not authorised, a CA file without a "
                      "certificate), or the port went away"},
    ExitStatusMeaning{kUsageError, "a usage error"},
    ExitStatusMeaning{kNoFrameAccepted,
                      "not one frame was accepted in the whole run (a frame no module sends, "
                      "or with --address one of another address, does not count)"},
    ExitStatusMeaning{kNothingPublished,
                      "frames were accepted, but with --mqtt not one reached the broker"},
};

} // namespace compass::logger
