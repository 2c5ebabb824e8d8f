#pragma once

#include <string_view>

namespace compass::shared_text {

// Both consoles say so, once, when a line of one of their files cannot be
// written; the text goes with the next line that is written.
inline constexpr std::string_view kRecordWriteFailed = "记录文件写入失败";

} // namespace compass::shared_text
