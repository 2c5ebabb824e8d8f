#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace compass {

// Code page 936 (GBK), the Windows code page the consoles' files are
// written in, to and from UTF-8: the same bytes on every system.

// UTF-8 to GBK; empty when a character has no GBK form or the input is not
// UTF-8.
std::optional<std::string> encodeGbk(std::string_view utf8);
// GBK to UTF-8; empty when the bytes are not GBK.
std::optional<std::string> decodeGbk(std::string_view gbk);

} // namespace compass
