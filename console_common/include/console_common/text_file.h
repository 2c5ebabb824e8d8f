#pragma once

#include "platform/code_page_936.h"
#include "platform/io_status.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compass {

// Text files of both consoles: code page 936 (GBK), CR LF line ends, and every
// write opens the file, writes one line and closes it again.

// encodeGbk and decodeGbk (platform/code_page_936.h) convert the text.

// Files are opened as SafeFile opens them: no link followed, no wait, regular
// files only.

// Appends one line and CR LF, creating the file when missing. The line goes
// out whole or not at all: a short write is cut back off the file.
IoStatus appendLine(const std::filesystem::path& file, std::string_view utf8Line);

// The same in UTF-8 as given: a file found empty or created gets `header`
// (and CR LF) first, in the same write; one that does not begin with it is
// left alone and the write fails.
IoStatus appendUtf8Line(const std::filesystem::path& file, std::string_view line,
                        std::string_view header);

// Creates the file empty, or empties an existing one.
IoStatus createEmpty(const std::filesystem::path& file);

// Every line of GBK text, decoded, without their line ends (CR LF or LF);
// empty when the bytes are not GBK.
std::optional<std::vector<std::string>> decodeLines(std::string_view gbk);

// Far more than any file of these programs holds after a day at the bench.
inline constexpr std::size_t kTextFileReadLimit = std::size_t{64} << 20;

// Every line of a GBK file of at most `limit` bytes; empty when the file
// cannot be read, is longer or is not GBK.
std::optional<std::vector<std::string>> readLines(const std::filesystem::path& file,
                                                  std::size_t limit = kTextFileReadLimit);

// How many line ends (LF, so CR LF counts once) a file holds, read in pieces
// up to `limit` bytes; 0 for a missing file, empty when it cannot be read or
// is longer.
std::optional<std::uint64_t> countLines(const std::filesystem::path& file,
                                        std::uint64_t limit = std::uint64_t{1} << 30);

} // namespace compass
