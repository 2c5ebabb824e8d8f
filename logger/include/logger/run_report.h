#pragma once

#include "link/serial_link.h"
#include "logger/log_options.h"
#include "logger/recorder.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace compass::logger {

// Why a device given by its path, which the port refused as `refused`, is no
// serial line ("a FIFO", "a character device that is no terminal"); empty
// where the port's own words say it: a path that does not exist, one in use
// or out of reach. Asked only once the port's own open failed, so that a line
// that works is opened once: each open of a USB adapter raises its modem
// lines, and that resets some boards.
std::optional<std::string> notASerialPort(const std::filesystem::path& device,
                                          const OpenResult& refused);

// What a run without a single accepted frame should look at, from what its
// reads were.
std::string noFrameHint(const LogCounts& counts, const LogOptions& options);

// The exit status of a run that ended with `status` (0 for a clean end), by
// what it recorded and, with a broker, how many frames were published.
int runStatus(int status, const LogCounts& counts, std::optional<std::uint64_t> published);

} // namespace compass::logger
