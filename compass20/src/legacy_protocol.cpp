/*
 * Decodes the module's 20-byte frame into a LegacyReading and holds the table of command buttons.
 * For tilts and fields, signed16 joins two bytes into a signed count and tiltDegrees or fieldValue
 * scales it; heading and temperature are converted in decodeLegacyFrame itself. Nothing here keeps
 * state between calls, so frames can be decoded in any order.
 */
#include "compass20/legacy_protocol.h"

#include <array>

namespace compass {

namespace {

using Frame = std::span<const std::uint8_t, kLegacyFrameLength>;

// Two's complement of the module's big-endian 16-bit fields.
int signed16(Frame frame, int at) {
    // The position must leave room for a second byte, as the span's index is not checked here.
    const int hi = frame[at];
    const int lo = frame[at + 1];
    // Below 128 the sign bit is clear and the bytes join directly: 0x08 0x00 gives 2048.
    if (hi < 128) {
        return hi * 256 + lo;
    }
    // Inverts both bytes, adds one and negates, all in int: 0xFF 0xFF gives -(0 + 0 + 1) = -1, and
    // 0x80 0x00 gives -(127 * 256 + 255 + 1) = -32768.
    return -((255 - hi) * 256 + (255 - lo) + 1);
}

// 3141.59 is the module's own rounding of 1000 pi; the raw value counts
// thousandths of a radian.
double tiltDegrees(int raw) {
    // Divides first; multiplying first could round differently in the last bit. A raw 1000 gives
    // about 57.296 degrees.
    return raw / 3141.59 * 180.0;
}

// Spreads the signed 16-bit range over -2.5 to just under 2.5: 2048 gives 0.15625. The divisor is
// a double because an integer division would cut each value to zero.
double fieldValue(int raw) {
    return raw / 65536.0 * 5.0;
}

constexpr std::string_view kRateTip = "设置罗盘的数据输出速率";

// Of the two flags that end a row, the first is false for the nine axis and field buttons, and the
// second is true just for the three output buttons.
constexpr std::array<LegacyButton, 25> kButtons{{
    {"Command1", "速度1", kRateTip, CommandCode::Rate1, true, false},
    {"Command2", "速度2", kRateTip, CommandCode::Rate2, true, false},
    {"Command3", "速度3", kRateTip, CommandCode::Rate3, true, false},
    {"Command4", "速度4", kRateTip, CommandCode::Rate4, true, false},
    {"Command5", "速度5", kRateTip, CommandCode::Rate5, true, false},
    {"Command110", "单次输出", "", CommandCode::SingleOutput, true, true},
    {"Command111", "连续输出", "", CommandCode::ContinuousOutput, true, true},
    // The same command to the module as "连续输出".
    {"Command21", "正常输出", "", CommandCode::ContinuousOutput, true, true},
    {"Command18", "设置零点指向", "", CommandCode::SetZeroHeading, true, false},
    {"Command24", "开始转动标定", "再次校准罗盘，只需水平转动即可", CommandCode::HardIronCalStart,
     true, false},
    {"Command23", "结束转动标定", "保存罗盘再次校准的参数", CommandCode::HardIronCalEnd, true,
     false},
    {"Command6", "X最大值", "设置X轴最大值", CommandCode::XAxisMax, false, false},
    {"Command7", "X最小值", "设置X轴最小值", CommandCode::XAxisMin, false, false},
    {"Command8", "Y最大值", "设置Y轴最大值", CommandCode::YAxisMax, false, false},
    {"Command9", "Y最小值", "设置Y轴最小值", CommandCode::YAxisMin, false, false},
    {"Command10", "记录参数", "记录XY轴的极限值", CommandCode::RecordAxisLimits, false, false},
    {"Command20", "磁北修正", "", CommandCode::NorthCorrection, true, false},
    {"Command19", "清除磁北修正", "", CommandCode::ClearNorthCorrection, true, false},
    {"Command11", "X Y 磁场", "罗盘水平转动标定，设置XY轴最大值。", CommandCode::FieldXYMax, false,
     false},
    {"Command12", "Z 磁场", "罗盘侧向标定，设置Z轴最大值。", CommandCode::FieldZMax, false, false},
    {"Command13", "磁场计算", "保存XYZ轴的最大值", CommandCode::FieldCompute, false, false},
    {"Command14", "停止转动", "停止转动，XY与Z转动后都需按此按钮。", CommandCode::StopRotation,
     false, false},
    {"Command15", "角度校准1", "与角度校准2一同设置罗盘的0点", CommandCode::AngleZero1, true,
     false},
    {"Command16", "角度校准2", "与角度校准1一同设置罗盘的0点", CommandCode::AngleZero2, true,
     false},
    {"Command17", "记录角度零点", "记录罗盘0点的角度值", CommandCode::RecordAngleZero, true, false},
}};

} // namespace

LegacyReading decodeLegacyFrame(Frame frame) {
    LegacyReading reading;
    reading.tiltR = tiltDegrees(signed16(frame, 6));
    reading.tiltP = tiltDegrees(signed16(frame, 8));
    reading.fieldX = fieldValue(signed16(frame, 10));
    reading.fieldY = fieldValue(signed16(frame, 12));
    reading.fieldZ = fieldValue(signed16(frame, 14));
    reading.headingHundredths = static_cast<std::uint16_t>(frame[16] * 256 + frame[17]);
    // Kept in hundredths: the tenths carry their fraction.
    reading.headingTenths = reading.headingHundredths / 10.0;
    // Divided from the integer count and not from the tenths, so each value is rounded only once:
    // 9005 gives 900.5 and 90.05.
    reading.heading = reading.headingHundredths / 100.0;
    // Bytes from 128 up are negative: 0xFF gives 255 - 256 = -1.
    reading.temperature = static_cast<std::int16_t>(frame[18] >= 128 ? frame[18] - 256 : frame[18]);
    return reading;
}

// The span points into the static table, so it and pointers to its entries stay valid for the
// whole run.
std::span<const LegacyButton> legacyButtons() {
    return kButtons;
}

} // namespace compass
