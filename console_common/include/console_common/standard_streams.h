#pragma once

namespace compass {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that a port or file opened later cannot take a standard stream's number and
// receive the program's messages. Called first thing in main; false when one
// of them stays closed.
bool openClosedStandardStreams();

} // namespace compass
