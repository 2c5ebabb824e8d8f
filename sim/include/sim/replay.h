#pragma once

#include "logger/files/raw_file.h"
#include "platform/end_signals.h"
#include "sim/options.h"
#include "sim/transmitter.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace compass::sim {

// The timing of a replay: the reads of a raw file, each due at its recorded
// offset, divided by the speed, after the moment the replay began.
class ReplaySchedule {
public:
    ReplaySchedule(double speed, Clock::time_point begin) : speed_(speed), begin_(begin) {}

    Clock::time_point due(std::chrono::microseconds offset) const;

private:
    double speed_;
    Clock::time_point begin_;
};

// The exit status of a replay that skipped lines of its file.
inline constexpr int kReplaySkippedLines = 3;

// compass-sim --replay: plays the raw file onto the line whenever a console
// opens it, each read in one write, until SIGINT, SIGTERM or SIGHUP comes
// through `endSignals`. A line that holds no read is skipped and told. The exit
// status: 0, 1 when the replay cannot start, kReplaySkippedLines.
int runReplay(const Options& options, const EndSignals& endSignals);

} // namespace compass::sim
