#pragma once

#include <string_view>

namespace compass::trend_text {

// The texts of the trend view.
inline constexpr std::string_view kTitle = "曲线视图";
inline constexpr std::string_view kHeading = "航向";
inline constexpr std::string_view kFieldX = "X 轴磁场";
inline constexpr std::string_view kFieldY = "Y 轴磁场";
inline constexpr std::string_view kFieldZ = "Z 轴磁场";
inline constexpr std::string_view kTemperature = "温度";

// The spans to choose from.
inline constexpr std::string_view kSpan10Seconds = "10 秒";
inline constexpr std::string_view kSpan60Seconds = "60 秒";
inline constexpr std::string_view kSpan10Minutes = "10 分钟";
inline constexpr std::string_view kSpanCaption = "时间跨度:";

inline constexpr std::string_view kPause = "暂停";
inline constexpr std::string_view kResume = "继续";
inline constexpr std::string_view kSavePicture = "保存图片";
inline constexpr std::string_view kExportData = "导出数据";

// The axes, with the units of compass-log's columns.
inline constexpr std::string_view kTimeAxis = "时间 (秒, 最新一帧为 0)";
inline constexpr std::string_view kHeadingAxis = "航向 (°)";
inline constexpr std::string_view kTiltAxis = "倾角 (°)";
inline constexpr std::string_view kFieldAxis = "磁场 (模块单位)";
inline constexpr std::string_view kTemperatureAxis = "温度 (模块原值)";

// A channel's line under the plot:
// «航向: 平均 35.41  标准差 0.08  最小 35.2  最大 35.6  (5210 帧)».
inline constexpr std::string_view kMean = ": 平均 ";
inline constexpr std::string_view kDeviation = "  标准差 ";
inline constexpr std::string_view kMinimum = "  最小 ";
inline constexpr std::string_view kMaximum = "  最大 ";
inline constexpr std::string_view kFramesOpen = "  (";
inline constexpr std::string_view kFramesClose = " 帧)";
// In place of a figure while the span holds no frame.
inline constexpr std::string_view kNoFigure = "-";

// The file dialogs.
inline constexpr std::string_view kSavePictureTitle = "保存图片";
inline constexpr std::string_view kPictureFilter = "PNG 图片(*.png)|*.png";
inline constexpr std::string_view kExportTitle = "导出数据";
inline constexpr std::string_view kCsvFilter = "CSV 文件(*.csv)|*.csv";
// What the view says after a file was written or could not be.
inline constexpr std::string_view kSaved = "已保存: ";
inline constexpr std::string_view kNotSaved = "未能保存: ";

} // namespace compass::trend_text
