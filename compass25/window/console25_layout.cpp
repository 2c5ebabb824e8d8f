/*
 * Holds the fixed table of controls for a compass console window and works out where each one
 * goes. The window walks form1Controls() to make its widgets and asks form1Layout() for places,
 * and the two are tied together by position: place i belongs to row i. Without factory mode the
 * design places are used as they stand. In factory mode the controls that isFactoryControl()
 * picks, together with Label24, move to a panel added below the design, and the window grows to
 * hold it. Everything is measured in layout units, which the window turns into pixels.
 */
#include "compass25/window/console25_layout.h"

#include "compass25/command_buttons.h"
#include "console_common/widgets/control_handles.h"

#include <algorithm>
#include <array>

namespace compass::compass25 {

namespace {

using enum ControlKind;

// These colours keep red in the lowest byte and blue in the third, as kRed shows. So 0x00C0FFFF is
// full red, full green and a blue of C0, which gives a light yellow.
constexpr std::uint32_t kLightGreen = 0x0080FF80;
constexpr std::uint32_t kLightYellow = 0x00C0FFFF;
constexpr std::uint32_t kRed = 0x000000FF;

// Builds a row with no handle, which is enough for fixed captions such as Label11 that no binding
// refers to. A row that code must reach is wrapped in handled(). The trailing arguments are
// positional, so a row that sets visible or enabled has to give a face first.
constexpr FormControl control(std::string_view name, ControlKind kind, std::string_view text,
                              std::string_view tooltip, int left, int top, int width, int height,
                              std::optional<std::uint32_t> face = std::nullopt, bool visible = true,
                              bool enabled = true) {
    return FormControl{name,  kind,   text, tooltip, left,    top,
                       width, height, face, visible, enabled, std::nullopt};
}

// Works on its own copy of the row and returns it, so it can wrap control() inside the constant
// table. It spares a hidden row without a face from spelling out an empty one just to reach the
// visible argument.
constexpr FormControl hidden(FormControl c) {
    c.visible = false;
    return c;
}

// Goes outermost around control() or hidden(), since it adds only the handle and keeps whatever
// they set.
constexpr FormControl handled(Control handle, FormControl c) {
    c.handle = handle;
    return c;
}

// The order of the rows matters: form1Layout() returns its places in the same order. Command
// button rows leave their text empty because the window takes the caption from the command table.
// The design places of some rows overlap, for example Label24 and the small squares from Command27
// to Command31, which all have their top at 7560.
constexpr std::array kControls = {
    // Telemetry display.
    handled(Control::HeadingCaption,
            control("Label9", CaptionLabel, "罗盘与磁北的夹角", "", 3840, 840, 2415, 375)),
    handled(Control::HeadingLine, control("Label1", ValueLabel, "", "", 7080, 720, 2655, 495)),
    control("Label11", CaptionLabel, "X 轴角度", "", 3840, 1620, 1215, 375),
    handled(Control::TiltX, control("Label3", ValueLabel, "", "", 5160, 1500, 1695, 495)),
    control("Label10", CaptionLabel, "Y 轴角度", "", 3840, 2460, 1215, 375),
    handled(Control::TiltY, control("Label2", ValueLabel, "", "", 5160, 2340, 1695, 495)),
    control("Label12", CaptionLabel, "测量温度", "", 3720, 3240, 1215, 375),
    handled(Control::Temperature, control("Label4", ValueLabel, "", "", 5160, 3120, 1695, 495)),
    control("Label13", CaptionLabel, "X 轴磁场强度", "", 7080, 1560, 1815, 375),
    handled(Control::FieldX, control("Label5", ValueLabel, "", "", 9120, 1440, 1695, 495)),
    control("Label14", CaptionLabel, "Y 轴磁场强度", "", 7080, 2400, 1815, 375),
    handled(Control::FieldY, control("Label6", ValueLabel, "", "", 9120, 2280, 1695, 495)),
    control("Label15", CaptionLabel, "Z 轴磁场强度", "", 7080, 3240, 1815, 375),
    handled(Control::FieldZ, control("Label7", ValueLabel, "", "", 9120, 3120, 1695, 495)),
    handled(Control::ActivityLamp, control("Label16", ActivityLamp, "", "", 240, 4080, 255, 255)),
    handled(Control::EchoLine, control("Label8", StatusLabel, "", "", 660, 3960, 10215, 495)),

    // Status lines.
    handled(Control::AddressLine,
            control("Label25", StatusLabel, "当前地址", "", 1680, 4560, 2295, 375)),
    handled(Control::CalibrationLine,
            control("Label21", BorderedLabel, "", "", 4560, 7200, 3135, 375)),
    handled(Control::SoftIronFigures,
            hidden(control("Label24", BorderedLabel, " ", "", 4560, 7560, 3135, 375))),
    handled(Control::PortLine, control("Label23", StatusLabel, "", "", 5280, 7680, 2235, 375)),

    // Commands.
    handled(Control::AddressBox, control("Text3", TextBox, "1", "", 4680, 4560, 1335, 375)),
    handled(Control::WriteAddress,
            control("Command21", Button, "写地址", "", 6280, 4560, 1335, 375)),
    handled(Control::Rate1, control("Command1", CommandButton, "", "", 180, 5040, 1215, 495)),
    handled(Control::Rate2, control("Command2", CommandButton, "", "", 180, 5760, 1215, 495)),
    handled(Control::Rate3, control("Command3", CommandButton, "", "", 180, 6480, 1215, 495)),
    handled(Control::Rate4, control("Command4", CommandButton, "", "", 180, 7200, 1215, 495)),
    handled(Control::Rate5, control("Command5", CommandButton, "", "", 180, 7920, 1215, 495)),
    handled(Control::SingleOutput,
            control("Command110", CommandButton, "", "", 9480, 5040, 1215, 495, kLightGreen)),
    handled(Control::ContinuousOutput,
            control("Command111", CommandButton, "", "", 9480, 5760, 1215, 495, kLightGreen)),
    handled(Control::AngleZero1,
            control("Command15", CommandButton, "", "", 4665, 5040, 1335, 495)),
    handled(Control::AngleZero2,
            control("Command16", CommandButton, "", "", 4665, 5760, 1335, 495)),
    handled(Control::RecordAngleZero,
            control("Command17", CommandButton, "", "", 4665, 6480, 1335, 495)),
    handled(Control::SetZeroHeading,
            control("Command18", CommandButton, "", "", 6280, 5040, 1320, 495)),
    handled(Control::ClearNorthCorrection,
            control("Command19", CommandButton, "", "", 6280, 5760, 1320, 495)),
    handled(Control::NorthCorrection,
            control("Command20", CommandButton, "", "", 6280, 6480, 1320, 495)),
    handled(Control::SoftIronStart,
            control("KSZD", CommandButton, "", "", 7880, 5040, 1320, 495, kLightYellow)),
    handled(Control::SoftIronEnd,
            control("JSRC", CommandButton, "", "", 7880, 5760, 1320, 495, kLightYellow)),
    handled(Control::HardIronStart,
            control("Command24", CommandButton, "", "", 7880, 6480, 1320, 495, kLightYellow)),
    handled(Control::HardIronEnd,
            control("Command23", CommandButton, "", "", 7880, 7200, 1335, 495, kLightYellow)),
    handled(Control::FieldXYMax,
            control("Command11", CommandButton, "", "", 3170, 5040, 1215, 495)),
    handled(Control::FieldZMax, control("Command12", CommandButton, "", "", 3170, 5760, 1215, 495)),
    handled(Control::StopRotation,
            control("Command14", CommandButton, "", "", 3170, 6480, 1215, 495)),
    handled(Control::FieldCompute,
            control("Command13", CommandButton, "", "", 3170, 7200, 1215, 495)),
    handled(Control::ClearUserCalFlag,
            control("Command27", CommandButton, "", "", 4680, 7560, 255, 255)),
    handled(Control::FactoryFieldCalStart,
            control("GCZC", CommandButton, "", "", 5040, 7560, 255, 255)),
    handled(Control::RestoreUserCalFlag,
            control("Command28", CommandButton, "", "", 5400, 7560, 255, 255)),
    handled(Control::FactoryFieldCalEnd,
            control("JSGC", CommandButton, "", "", 5760, 7560, 255, 255)),
    handled(Control::ClearSoftIronProjection,
            control("Command29", CommandButton, "", "", 6120, 7560, 255, 255)),
    handled(Control::ManualSoftIronCalStart,
            control("KSSD", CommandButton, "", "", 6480, 7560, 255, 255)),
    handled(Control::ClearTriaxialSoftIron,
            control("Command30", CommandButton, "", "", 6840, 7560, 255, 255)),
    handled(Control::ClearFactorySoftIronCal,
            control("Command31", CommandButton, "", "", 7200, 7560, 255, 255)),
    handled(Control::AllowFactoryCal, hidden(control("Command10", Button, "允许禁止", "", 7920,
                                                     4560, 1215, 375, kLightGreen))),
    handled(Control::DisableFactoryCal, control("Command9", CommandButton, "", "", 9480, 4560, 1215,
                                                375, kLightGreen, false, false)),
    handled(Control::CreateCaptureFile, hidden(control("Command6", Button, "创建文件",
                                                       "设置X轴最大值", 1680, 5040, 1215, 495))),
    handled(Control::RecordCapture, hidden(control("Command7", Button, "记录数据", "设置X轴最小值",
                                                   1680, 5760, 1215, 495))),
    handled(Control::UploadCompensation, hidden(control("Command8", Button, "角度补偿",
                                                        "设置Y轴最大值", 1680, 6480, 1215, 495))),
    handled(Control::RangeStartCaption,
            hidden(control("Label26(0)", StatusLabel, "start", "", 1680, 7200, 615, 375))),
    handled(Control::RangeEndCaption,
            hidden(control("Label26(1)", StatusLabel, "finish", "", 1680, 7680, 615, 375))),
    handled(Control::RangeStepCaption,
            hidden(control("Label26(2)", StatusLabel, "step", "", 1680, 8160, 615, 375))),
    handled(Control::RangeStart,
            hidden(control("Text6", TextBox, "-90", "", 2400, 7200, 735, 375))),
    handled(Control::RangeEnd, hidden(control("Text4", TextBox, "90", "", 2400, 7680, 735, 375))),
    handled(Control::RangeStep, hidden(control("Text5", TextBox, "5", "", 2400, 8160, 735, 375))),
    handled(Control::KeepRecord,
            control("Command26", Button, "开始保存数据", "", 9480, 6480, 1215, 495, kLightGreen)),
    handled(Control::StartRecording,
            control("JL_SJ", Button, "停止保存数据", "", 9480, 7200, 1215, 495, kLightGreen)),
    handled(Control::ExitButton,
            control("Command22", Button, "结  束", "", 9480, 7920, 1215, 495, kRed)),

    // The port row, along the bottom edge right of Command5.
    control("Label22", StatusLabel, "串口选择", "", 1560, 8160, 1080, 375),
    handled(Control::PortLamp, control("Shape3", PortLamp, "", "", 2700, 8130, 300, 300)),
    handled(Control::PortNumber, control("Text2", TextBox, "1", "", 3120, 8100, 600, 375)),
    handled(Control::PortButton,
            control("Command25", Button, "打开串口", "", 3840, 8040, 1215, 495)),
    handled(Control::BaudList, control("Combo1", ComboBox, "9600", "", 5160, 8100, 1095, 375)),
};
// The dial makes Text1, and factory mode adds its progress line.
static_assert(everyHandleOnce<Control>(kControls, {Control::HeadingText, Control::CaptureProgress}),
              "each handle on exactly one row");

} // namespace

// The span looks into a constant table with static storage, so it stays valid for the whole run
// and gives the same order on each call.
std::span<const FormControl> form1Controls() {
    return kControls;
}

// Two handles have no row in the table and must be answered before the lookup: the progress line,
// which exists only in factory mode, and the heading box made by the dial. They are the same two
// handles that the static_assert above lets off.
std::string_view controlName(Control handle) {
    if (handle == Control::CaptureProgress) {
        return kCaptureProgressName;
    }
    // The dial names its heading box.
    return handle == Control::HeadingText ? "Text1" : rowName(form1Controls(), handle);
}

// Decides from two different sources. A command button is judged by the visible flag in the
// command table, and its row's own flag is ignored: Command9 is written as not visible here, but
// that alone doesn't make it a factory control. Any other kind is judged by its row, so the hidden
// plain button Command10 counts.
bool isFactoryControl(const FormControl& control) {
    if (control.kind == ControlKind::CommandButton) {
        // A command button row without a handle, or one whose handle has no command, gives a null
        // pointer here and so counts as an ordinary control.
        const auto* command = control.handle ? findCommandButton(*control.handle) : nullptr;
        return command != nullptr && !command->visible;
    }
    // The soft-iron figures also start hidden, but their binding shows them when there is
    // something to show. Without this exception, factory mode would make them visible from the
    // start.
    return !control.visible && control.handle != Control::SoftIronFigures;
}

namespace {

// The factory panel, its places measured from the panel's top; its columns
// from the left: capture and range, the field buttons, soft-iron and
// factory calibration, the eight squares in two columns (flags and clearing,
// factory calibration). Rows 600 apart; a 375-high control sits in its
// row's middle beside 495-high buttons.
struct PanelPlace {
    // Must match the row's name letter for letter, since panelPlace() finds the entry by comparing
    // names. If a name stood here twice, the first entry would win.
    std::string_view name;
    FormPlace place;
};
// With buttons 495 high, a row step of 600 leaves 105 between one button and the next.
constexpr int kRow = 600;
// Half the difference between the two heights: (495 - 375) / 2 = 60.
constexpr int kMid = 60;
// The squares are 255 wide in the design and are widened here so that a caption has room. The
// first column then ends at 6690 + 1920 = 8610, which leaves 120 before the second at 8730.
constexpr int kSquareWidth = 1920;
// The free space here is deliberate room for two entries. The progress line in row 3 has nothing
// below it in row 4, so its text can wrap downwards. Label24 spans 3720 to 6855 and so reaches
// under the column at 6690, but it starts at 2460 while that column's last button ends at 2295.
// Moving either one down or up can make them collide.
constexpr std::array kFactoryPanel = {
    PanelPlace{"Command6", {180, 0, 1215, 495}},
    PanelPlace{"Command7", {180, kRow, 1215, 495}},
    PanelPlace{"Command8", {180, 2 * kRow, 1215, 495}},
    PanelPlace{"Label26(0)", {1515, kMid, 615, 375}},
    PanelPlace{"Text6", {2190, kMid, 735, 375}},
    PanelPlace{"Label26(1)", {1515, kRow + kMid, 615, 375}},
    PanelPlace{"Text4", {2190, kRow + kMid, 735, 375}},
    PanelPlace{"Label26(2)", {1515, 2 * kRow + kMid, 615, 375}},
    PanelPlace{"Text5", {2190, 2 * kRow + kMid, 735, 375}},
    PanelPlace{kCaptureProgressName, {180, 3 * kRow + kMid, 3360, 375}},
    PanelPlace{"Command11", {3720, 0, 1215, 495}},
    PanelPlace{"Command12", {3720, kRow, 1215, 495}},
    PanelPlace{"Command14", {3720, 2 * kRow, 1215, 495}},
    PanelPlace{"Command13", {3720, 3 * kRow, 1215, 495}},
    PanelPlace{"KSZD", {5115, 0, 1320, 495}},
    PanelPlace{"JSRC", {5115, kRow, 1320, 495}},
    PanelPlace{"Command10", {5115, 2 * kRow + kMid, 1320, 375}},
    PanelPlace{"Command9", {5115, 3 * kRow + kMid, 1320, 375}},
    PanelPlace{"Label24", {3720, 4 * kRow + kMid, 3135, 375}},
    PanelPlace{"Command27", {6690, 0, kSquareWidth, 495}},
    PanelPlace{"Command28", {6690, kRow, kSquareWidth, 495}},
    PanelPlace{"Command29", {6690, 2 * kRow, kSquareWidth, 495}},
    PanelPlace{"Command30", {6690, 3 * kRow, kSquareWidth, 495}},
    PanelPlace{"GCZC", {8730, 0, kSquareWidth, 495}},
    PanelPlace{"JSGC", {8730, kRow, kSquareWidth, 495}},
    PanelPlace{"KSSD", {8730, 2 * kRow, kSquareWidth, 495}},
    PanelPlace{"Command31", {8730, 3 * kRow, kSquareWidth, 495}},
};
// Between the design's lowest control and the panel, and below the panel as
// below the design's lowest control.
constexpr int kPanelGap = 120;
// The lowest controls of the design end at 8535, for instance Command25 at 8040 + 495.
constexpr int kDesignBottomMargin = 135;

FormPlace designPlace(const FormControl& c) {
    return FormPlace{c.left, c.top, c.width, c.height};
}

// Shifts a copy of the entry, so the table itself stays relative to the panel. Text4, for example,
// has a top of 660 in the table and lands at panelTop + 660. A name without an entry gives an
// empty result, and the caller decides what that means.
std::optional<FormPlace> panelPlace(std::string_view name, int panelTop) {
    for (const PanelPlace& p : kFactoryPanel) {
        if (p.name == name) {
            FormPlace place = p.place;
            place.top += panelTop;
            return place;
        }
    }
    return std::nullopt;
}

} // namespace

// First gives every row its design place and then, in factory mode only, overwrites the places of
// the controls that belong in the panel. Since entries are replaced and not added or removed,
// place i still belongs to control i in both modes.
Form1Layout form1Layout(bool factoryMode) {
    const auto controls = form1Controls();
    // The empty last field means no progress line. The window tests it to decide whether to make
    // that label at all.
    Form1Layout layout{kForm1Width, kForm1Height, {}, std::nullopt};
    for (const FormControl& c : controls) {
        layout.places.push_back(designPlace(c));
    }
    // Factory controls keep their design places here, overlaps included, because the window leaves
    // them hidden in this mode.
    if (!factoryMode) {
        return layout;
    }
    // The panel starts below the full height of the design, so no control that stays at its design
    // place has to move. The width is the same in both modes.
    const int panelTop = kForm1Height + kPanelGap;
    // Starts at the panel's top so that the maximum below also holds if no control is moved.
    int panelBottom = panelTop;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // Label24 shows only once a soft-iron calibration has run, which only
        // factory mode offers: it goes with the factory controls.
        if (isFactoryControl(controls[i]) || controls[i].name == "Label24") {
            // Every such control has its panel place; one without would stay
            // at its design place, and the window test finds what it covers.
            if (const auto place = panelPlace(controls[i].name, panelTop)) {
                layout.places[i] = *place;
                // Tracks the lowest edge reached by a moved control. Label24 sets it: 4 * 600 + 60
                // + 375 = 2835 below the panel's top.
                panelBottom = std::max(panelBottom, place->top + place->height);
            }
        }
    }
    // The progress line has no row in the control table, so the loop above can't place it and its
    // height isn't counted in panelBottom. That does no harm while it ends at 2235, above
    // Label24's 2835. If it became the lowest entry, the window would be too short for it.
    layout.captureProgress = panelPlace(kCaptureProgressName, panelTop);
    // With the present table the window grows by 120 + 2835 + 135 = 3090 units in factory mode.
    layout.height = panelBottom + kDesignBottomMargin;
    return layout;
}

} // namespace compass::compass25
