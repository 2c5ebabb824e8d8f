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
inline constexpr std::string_view kRadius = "半径: ";
inline constexpr std::string_view kFitError = "拟合误差: ";
inline constexpr std::string_view kPercent = " %";
// In place of a figure while the points fix no circle.
inline constexpr std::string_view kNoFigure = "-";

} // namespace compass::calibration_text
