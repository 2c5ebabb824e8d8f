#pragma once

#include <cstddef>
#include <string_view>

namespace compass::console20_text {

// The texts the compass20 window writes while it runs. The design texts of
// its controls are in the window layout and command_buttons.cpp.
inline constexpr std::string_view kDesignCaption = "新TRX-5120电子罗盘校准输出软件2.1";

inline constexpr std::string_view kCaptionFile = "compass.txt";
// A caption is one line of a title bar; a longer file keeps the design caption.
inline constexpr std::size_t kCaptionFileLimit = 4096;

} // namespace compass::console20_text
