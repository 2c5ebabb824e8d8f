#pragma once

#include "console_common/io_status.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compass {

// Text files of both consoles: code page 936 (GBK), CR LF line ends, and every
// write opens the file, writes one line and closes it again.

// UTF-8 to GBK; empty when a character has no GBK form.
std::optional<std::string> encodeGbk(std::string_view utf8);
// GBK to UTF-8; empty when the bytes are not GBK.
std::optional<std::string> decodeGbk(std::string_view gbk);

// Appends one line and CR LF, creating the file when missing. The line goes
// out whole or not at all: a short write is cut back off the file.
IoStatus appendLine(const std::filesystem::path& file, std::string_view utf8Line);

// Creates the file empty, or empties an existing one.
IoStatus createEmpty(const std::filesystem::path& file);

// Every line of a GBK file, decoded, without their line ends (CR LF or LF).
std::optional<std::vector<std::string>> readLines(const std::filesystem::path& file);

} // namespace compass
