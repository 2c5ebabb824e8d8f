#pragma once

#include <array>

namespace compass {

// Which standard streams were closed at start and now lead to /dev/null.
struct FilledStreams {
    bool ok = true; // false when one of them stays closed
    std::array<bool, 3> filled{};
    explicit operator bool() const { return ok; }
};

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that a port or file opened later cannot take a standard stream's number and
// receive the program's messages. Called first thing in main.
FilledStreams openClosedStandardStreams();

enum class StandardStream { Output, Error };
// Whether the stream is a terminal (a console window on Windows).
bool isTerminal(StandardStream stream);

} // namespace compass
