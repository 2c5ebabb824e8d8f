#pragma once

#include <string_view>

namespace compass::device_list_text {

// The texts of the device list.
inline constexpr std::string_view kTitle = "串口列表";
inline constexpr std::string_view kNumber = "串口号";
inline constexpr std::string_view kDevice = "设备";
inline constexpr std::string_view kById = "by-id 名称";
inline constexpr std::string_view kUsb = "USB 厂商:产品";
inline constexpr std::string_view kSerial = "序列号";
inline constexpr std::string_view kState = "状态";
inline constexpr std::string_view kOpen = "已打开";
// In place of a number: no number of this console names the device.
inline constexpr std::string_view kNoNumber = "-";
inline constexpr std::string_view kHint = "双击或回车: 把串口号填入串口号框";
inline constexpr std::string_view kNone = "没有串口设备";

} // namespace compass::device_list_text
