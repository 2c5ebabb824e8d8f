#pragma once

#include <string_view>

namespace compass::calibration_text {

// The texts of the calibration view, below its plots.
inline constexpr std::string_view kTitle = "标定视图";
inline constexpr std::string_view kPointCount = "点数: ";
inline constexpr std::string_view kCoverage = "覆盖: ";
inline constexpr std::string_view kSectors = " 扇区";
inline constexpr std::string_view kCentreX = "中心: X ";
inline constexpr std::string_view kCentreY = "  Y ";
inline constexpr std::string_view kCentreZ = "  Z ";
inline constexpr std::string_view kSphereCoverage = "球面覆盖: ";
inline constexpr std::string_view kRegions = " 区域";
inline constexpr std::string_view kRadius = "半径: ";
inline constexpr std::string_view kFitError = "拟合误差: ";
inline constexpr std::string_view kPercent = " %";
// The coverage picture's halves, seen from +Z, and its key.
inline constexpr std::string_view kUpperHalf = "Z+ 半球";
inline constexpr std::string_view kLowerHalf = "Z- 半球";
inline constexpr std::string_view kCovered = "已覆盖";
inline constexpr std::string_view kEmpty = "未覆盖";
inline constexpr std::string_view kNow = "当前方向";
// In place of a figure while the points fix no circle.
inline constexpr std::string_view kNoFigure = "-";

} // namespace compass::calibration_text
