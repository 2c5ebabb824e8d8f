/*
 * Describes the window as one compile-time table: each row gives a control's name, kind, text,
 * place, size and look in design units. Small constexpr helpers fill in the fields that rows of
 * one sort share, and a handle is then put on the row so that other code can find the control
 * without knowing its name. A static_assert stops the build if the handles and the rows do not
 * match. At run time the table is read through a span, and a handle can be turned back into its
 * row's name.
 */
#include "compass20/window/console20_layout.h"

#include "console_common/widgets/control_handles.h"

#include <array>

namespace compass::compass20 {

namespace {

using enum ControlKind;

// Colours are packed with red in the lowest byte, then green, then blue. 0x0080FFFF therefore has
// red 0xFF, green 0xFF and blue 0x80, which is (255, 255, 128). Written in the more usual order
// with red on top, kRed would come out as blue.
constexpr std::uint32_t kLightGreen = 0x0080FF80;  // (128, 255, 128)
constexpr std::uint32_t kLightYellow = 0x0080FFFF; // (255, 255, 128)
constexpr std::uint32_t kGreen = 0x0000C000;       // (0, 192, 0)
constexpr std::uint32_t kRed = 0x000000FF;         // (255, 0, 0)

// The six button columns and four button rows; every button is 1215 x 495.
constexpr int kColumn[] = {720, 2280, 3840, 5400, 6960, 8640};
// The rows are 720 units apart, so a button 495 high leaves a gap of 225 below it. The fifth row
// of commands continues the step with a literal, 6840 + 720 = 7560.
constexpr int kRow[] = {4680, 5400, 6120, 6840};
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 495;

// Builds a command button's row. The third argument is an index into kColumn, while the top is
// already in design units, so a row outside kRow can be passed as a plain number. The text stays
// empty because the window takes the caption from the command table. The handle is left unset for
// handled() to fill.
constexpr FormControl command(std::string_view name, int column, int top,
                              std::optional<std::uint32_t> face = std::nullopt) {
    // Column 5, the rightmost, is the one with the larger font: command(name, 5, kRow[1],
    // kLightGreen) gives left 8640, top 5400 and the larger font, while column 4 gives left 6960
    // and the normal font.
    return FormControl{name,         CommandButton, "",   kColumn[column], top,
                       kButtonWidth, kButtonHeight, face, column == 5,     std::nullopt};
}

// Builds a row for a control placed freely. Unlike command(), it takes left as a coordinate and
// not as a column index. It sets no face and no larger font, so a button that needs either is
// written out as a full FormControl instead, as the save and exit buttons are.
constexpr FormControl control(std::string_view name, ControlKind kind, std::string_view text,
                              int left, int top, int width, int height) {
    return FormControl{name,  kind,   text,         left,  top,
                       width, height, std::nullopt, false, std::nullopt};
}

// Works on its own copy of the row and returns it, so it can wrap either helper inside the
// constant table. A row left without this call has no handle, and a control whose handle is
// missing from the table fails the static_assert.
constexpr FormControl handled(Control handle, FormControl c) {
    c.handle = handle;
    return c;
}

// Sizes the design leaves open are chosen so that no control covers its
// neighbour and every text fits.
constexpr std::array kControls = {
    // Readouts: each value label right of its caption label.
    handled(Control::HeadingCaption,
            control("Label9", CaptionLabel, "罗盘与磁北的夹角", 3360, 840, 2415, 375)),
    handled(Control::HeadingLine, control("Label1", HeadingLabel, "", 6600, 840, 2655, 375)),
    handled(Control::TiltPCaption,
            control("Label10", CaptionLabel, "P 轴角度", 3360, 1560, 1215, 375)),
    handled(Control::TiltP, control("Label2", ValueLabel, "", 4680, 1560, 1695, 375)),
    handled(Control::TiltRCaption,
            control("Label11", CaptionLabel, "R 轴角度", 3360, 2400, 1215, 375)),
    handled(Control::TiltR, control("Label3", ValueLabel, "", 4680, 2400, 1695, 375)),
    handled(Control::TemperatureCaption,
            control("Label12", CaptionLabel, "测量温度", 3240, 3240, 1215, 375)),
    handled(Control::Temperature, control("Label4", ValueLabel, "", 4680, 3240, 1695, 375)),
    handled(Control::FieldXCaption,
            control("Label13", CaptionLabel, "X 轴磁场强度", 6600, 1560, 1815, 375)),
    handled(Control::FieldX, control("Label5", ValueLabel, "", 8640, 1560, 1695, 375)),
    handled(Control::FieldYCaption,
            control("Label14", CaptionLabel, "Y 轴磁场强度", 6600, 2400, 1815, 375)),
    handled(Control::FieldY, control("Label6", ValueLabel, "", 8640, 2400, 1695, 375)),
    handled(Control::FieldZCaption,
            control("Label15", CaptionLabel, "Z 轴磁场强度", 6600, 3240, 1815, 375)),
    handled(Control::FieldZ, control("Label7", ValueLabel, "", 8640, 3240, 1695, 375)),
    handled(Control::ActivityLamp, control("Label16", ActivityLamp, "", 180, 3960, 255, 255)),
    handled(Control::EchoLine, control("Label8", EchoLabel, "", 540, 3960, 10485, 375)),

    // The command grid.
    handled(Control::Rate1, command("Command1", 0, kRow[0])),
    handled(Control::XAxisMax, command("Command6", 1, kRow[0])),
    handled(Control::FieldXYMax, command("Command11", 2, kRow[0])),
    handled(Control::AngleZero1, command("Command15", 3, kRow[0])),
    handled(Control::SetZeroHeading, command("Command18", 4, kRow[0])),
    FormControl{"Command26", Button, "保存文件", kColumn[5], kRow[0], kButtonWidth, kButtonHeight,
                kLightGreen, true, Control::KeepRecord},
    handled(Control::Rate2, command("Command2", 0, kRow[1])),
    handled(Control::XAxisMin, command("Command7", 1, kRow[1])),
    handled(Control::FieldZMax, command("Command12", 2, kRow[1])),
    handled(Control::AngleZero2, command("Command16", 3, kRow[1])),
    handled(Control::ClearNorthCorrection, command("Command19", 4, kRow[1])),
    handled(Control::SingleOutput, command("Command110", 5, kRow[1], kLightGreen)),
    handled(Control::Rate3, command("Command3", 0, kRow[2])),
    handled(Control::YAxisMax, command("Command8", 1, kRow[2])),
    handled(Control::StopRotation, command("Command14", 2, kRow[2])),
    handled(Control::RecordAngleZero, command("Command17", 3, kRow[2])),
    handled(Control::NorthCorrection, command("Command20", 4, kRow[2])),
    handled(Control::ContinuousOutput, command("Command111", 5, kRow[2], kLightGreen)),
    handled(Control::Rate4, command("Command4", 0, kRow[3])),
    handled(Control::YAxisMin, command("Command9", 1, kRow[3])),
    handled(Control::FieldCompute, command("Command13", 2, kRow[3])),
    handled(Control::CalibrationStart, command("Command24", 3, kRow[3], kLightYellow)),
    handled(Control::CalibrationEnd, command("Command23", 4, kRow[3], kLightYellow)),
    handled(Control::NormalOutput, command("Command21", 5, kRow[3], kGreen)),
    handled(Control::Rate5, command("Command5", 0, 7560)),
    handled(Control::RecordAxisLimits, command("Command10", 1, 7560)),
    FormControl{"Command22", Button, "结束", kColumn[5], 7680, kButtonWidth, kButtonHeight, kRed,
                true, Control::ExitButton},

    // The port group.
    handled(Control::BaudCaption,
            control("Label23", PortCaption, "波特率：", 3960, 7500, 1335, 300)),
    handled(Control::BaudList, control("Combo1", ComboBox, "9600", 5400, 7440, 1215, 315)),
    handled(Control::PortCaption,
            control("Label21", PortCaption, "串口选择：", 3960, 7920, 1575, 300)),
    handled(Control::PortNumber, control("Text2", TextBox, "1", 5700, 7860, 1095, 315)),
    handled(Control::PortButton, control("Command25", Button, "打开串口", kColumn[4], 7800,
                                         kButtonWidth, kButtonHeight)),
    handled(Control::PortLine, control("Label22", StatusLabel, "", 6720, 7500, 1815, 285)),
};
// The dial makes Text1.
static_assert(everyHandleOnce<Control>(kControls, {Control::HeadingText}),
              "each handle on exactly one row");

} // namespace

// The span points into a constant with static storage, so callers may keep it, or pointers to its
// rows, for the whole run.
std::span<const FormControl> form1Controls() {
    return kControls;
}

// The heading box has no row to search, so its name is given here; this is the same exception that
// the static_assert lists. The other handles are looked up in the table, where
// Control::PortButton, for example, sits on the row named Command25.
std::string_view controlName(Control handle) {
    // The dial names its heading box.
    return handle == Control::HeadingText ? "Text1" : rowName(form1Controls(), handle);
}

} // namespace compass::compass20
