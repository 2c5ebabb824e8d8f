#pragma once

#include "console_common/shared_texts.h"

#include <string_view>

namespace compass::console25_text {

// The texts the compass25 window writes while it runs. The design texts of
// its controls are in the window layout and command_buttons.cpp.
inline constexpr std::string_view kAddressDesign = "当前地址";
inline constexpr std::string_view kAddressPrefix = "当前地址: ";
inline constexpr std::string_view kChecksumError = "数据校验错误";

inline constexpr std::string_view kHardIronCollecting = "硬磁数据采集.....";
inline constexpr std::string_view kSoftIronCollecting = "软磁数据采集.....";
inline constexpr std::string_view kComputing = "计算参数.....";
inline constexpr std::string_view kHardIronDone = "硬磁标定完成!";
inline constexpr std::string_view kSoftIronDone = "软磁标定完成!";
inline constexpr std::string_view kSoftIronFailed = "软磁标定失败!";
inline constexpr std::string_view kTooFewSamples = "采集数据不够,无法计算!";
inline constexpr std::string_view kSampleCount = "采样数据帧数:";
inline constexpr std::string_view kScore = "  标定分数:";

inline constexpr std::string_view kRecordWriteFailed = shared_text::kRecordWriteFailed;

// The factory procedure.
inline constexpr std::string_view kSaveDialogTitle = "QM7160角度标定文件保存为";
inline constexpr std::string_view kOpenDialogTitle = "QM7160角度标定文件路径为";
// Description and pattern pairs, separated by "|".
inline constexpr std::string_view kCaptureFileFilter = "文本文件(*.txt)|*.txt";
inline constexpr std::string_view kNoCaptureFile = "请先选择标定文件";
inline constexpr std::string_view kSolverVersion = "精度控件版本号:";
// The port line's tooltip after a failed upload: why it ended.
inline constexpr std::string_view kUploadCommandNotSent = "角度补偿命令未能发出(串口未打开?)";
inline constexpr std::string_view kNoSolver = "找不到精度控件";
inline constexpr std::string_view kSolverFailed = "精度控件计算失败";
inline constexpr std::string_view kCoefficientNotSingle = "缺少或不是单精度数的系数: ";
inline constexpr std::string_view kCoefficientFrameNotSent = "系数帧未能发出";
// The outcome of the last upload, for the window's notice.
inline constexpr std::string_view kUploadIncomplete = "角度补偿未完成: ";
inline constexpr std::string_view kUploadedPrefix = "已上传 ";
inline constexpr std::string_view kUploadedSuffix = " 个补偿系数";

// The capture progress beside the capture buttons (factory mode):
// «已记录 5 / 37 行  下一角度: -65».
inline constexpr std::string_view kProgressRecorded = "已记录 ";
inline constexpr std::string_view kProgressOf = " / ";
inline constexpr std::string_view kProgressRows = " 行";
inline constexpr std::string_view kProgressNextAngle = "  下一角度: ";
inline constexpr std::string_view kProgressUnknownRows = "?";
inline constexpr std::string_view kProgressComplete = "  可以角度补偿";
inline constexpr std::string_view kProgressExtraPrefix = "  多出 ";
inline constexpr std::string_view kProgressUnreadable = "  标定文件无法读取";
// Why a range asks for no whole number of lines; the first two as the solver says them.
inline constexpr std::string_view kRangeNotFinite = "起点、终点或步长不是有限数";
inline constexpr std::string_view kRangeStepNotPositive = "步长必须大于 0";
inline constexpr std::string_view kRangeFinishBeforeStart = "终点小于起点";
inline constexpr std::string_view kRangeNotWholeSteps = "角度范围不是步长的整数倍";
inline constexpr std::string_view kRangeTooManyRows = "步长太小, 行数超过标定文件上限";

inline constexpr std::string_view kFrameRecordFile = "QM7160记录数据.txt";
inline constexpr std::string_view kFactoryRecordFile = "出厂记录.txt";

} // namespace compass::console25_text
