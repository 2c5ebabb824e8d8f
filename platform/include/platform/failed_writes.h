#pragma once

namespace compass::platform {

// A write to a pipe whose reader has gone, or past the file size limit,
// ends a POSIX program by a signal; with the signals ignored the write fails
// and the program says so and ends as its design says. Windows sends no such
// signal: its writes fail by themselves.
void letFailedWritesReturn();

} // namespace compass::platform
