#pragma once

#include <array>
#include <string_view>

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

// Writes a text in UTF-8 to the stream. A file or a pipe gets the UTF-8
// bytes on every system. A console window on Windows shows bytes in its own
// code page (936 on the technicians' PCs), so it gets the text itself, as
// UTF-16, and understands the terminal's line-editing sequences where it can.
void writeText(StandardStream stream, std::string_view utf8);

} // namespace compass
