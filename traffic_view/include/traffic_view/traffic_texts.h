/*
 * Fixed UTF-8 texts of the traffic view: the words for the line kinds, the captions and the pieces
 * of its messages, where spaces at the ends are part of the text.
 */
#pragma once

#include <string_view>

namespace compass::traffic_text {

// The texts of the traffic view.
inline constexpr std::string_view kTitle = "数据视图";
// The log works out its padding from the byte length of these five, so each needs three-byte
// characters only, and at most four of them.
inline constexpr std::string_view kGood = "正确";
inline constexpr std::string_view kWrongLength = "长度错误";
inline constexpr std::string_view kBadChecksum = "校验错误";
inline constexpr std::string_view kSuspect = "可疑";
inline constexpr std::string_view kSent = "发送";
inline constexpr std::string_view kPause = "暂停";
inline constexpr std::string_view kGoOn = "继续";
inline constexpr std::string_view kCopy = "复制";
inline constexpr std::string_view kSave = "保存";
inline constexpr std::string_view kSaveTitle = "保存数据";
inline constexpr std::string_view kSaveFilter = "文本文件(*.txt)|*.txt";
// "10000 行", and while paused "已暂停: 10000 行 (新到 85 行)".
inline constexpr std::string_view kLines = " 行";
inline constexpr std::string_view kPausedAt = "已暂停: ";
inline constexpr std::string_view kNewSince = " (新到 ";
inline constexpr std::string_view kNewSinceEnd = " 行)";
inline constexpr std::string_view kSaved = "已保存: ";
inline constexpr std::string_view kSaveFailed = "保存失败: ";

} // namespace compass::traffic_text
