#pragma once

namespace compass {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that a port or file opened later cannot take a standard stream's number and
// receive the program's messages. Called first thing in main; false when one
// of them stays closed.
bool openClosedStandardStreams();

enum class StandardStream { Output, Error };
// Whether the stream is a terminal (a console window on Windows).
bool isTerminal(StandardStream stream);

} // namespace compass
