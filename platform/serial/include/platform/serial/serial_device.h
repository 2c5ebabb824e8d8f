#pragma once

#include <filesystem>

namespace compass {

// What a port entry leads to must be a serial device before the port opens
// it: a regular file, a folder, a FIFO, a socket or a device such as
// /dev/null or /dev/zero is no port, however it was named.

// Whether `device` is a character device; nothing is opened.
bool isCharacterDevice(const std::filesystem::path& device);

// Whether `device` refuses the settings of a serial line (a terminal's
// attributes). Opened for a moment without waiting and without becoming the
// controlling terminal. True for anything that is no character device, and
// for one that opened and refused; a device that cannot be opened at all is
// not judged here (false).
bool refusesLineSettings(const std::filesystem::path& device);

} // namespace compass
