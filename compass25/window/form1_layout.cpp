/*
 * Holds the table of the window's controls at their design places and works out where each one
 * goes when the window opens. The plain window takes the table's places unchanged. In factory
 * mode, controls that are otherwise hidden keep their design place if it is free there, and the
 * rest go into rows added at the bottom, with the window height grown to suit. Places are matched
 * to controls by index alone, so the table and the list of places must keep the same order.
 */
#include "form1_layout.h"

#include "compass25/command_buttons.h"
#include "console_widgets/control_handles.h"

#include <algorithm>
#include <array>

namespace compass::compass25 {

namespace {

using enum ControlKind;

// Face colours are written blue, green, red from the high byte down: 0x00C0FFFF is blue C0, green
// FF, red FF, a light yellow.
constexpr std::uint32_t kLightGreen = 0x0080FF80;
constexpr std::uint32_t kLightYellow = 0x00C0FFFF;
constexpr std::uint32_t kRed = 0x000000FF;

// Builds a row without a handle; the last member is filled with nullopt here, and handled() sets
// it afterwards. Positions and sizes are in layout units.
constexpr FormControl control(std::string_view name, ControlKind kind, std::string_view text,
                              std::string_view tooltip, int left, int top, int width, int height,
                              std::optional<std::uint32_t> face = std::nullopt, bool visible = true,
                              bool enabled = true) {
    return FormControl{name,  kind,   text, tooltip, left,    top,
                       width, height, face, visible, enabled, std::nullopt};
}

// Works on its own copy, so it can wrap a control() call inside the constexpr table.
constexpr FormControl hidden(FormControl c) {
    c.visible = false;
    return c;
}

// Ties a row to a Control value, so that other code can find it by handle instead of by name.
constexpr FormControl handled(Control handle, FormControl c) {
    c.handle = handle;
    return c;
}

// Row order matters beyond drawing: form1Layout() returns places in this order, and of two factory
// controls that want the same spot, the earlier row keeps it. CommandButton rows leave text and
// tooltip empty because both come from the command table.
constexpr std::array kControls = {
    // Telemetry display.
    control("Label9", CaptionLabel, "罗盘与磁北的夹角", "", 3840, 840, 2415, 375),
    control("Label1", ValueLabel, "", "", 7080, 720, 2655, 495),
    control("Label11", CaptionLabel, "X 轴角度", "", 3840, 1620, 1215, 375),
    control("Label3", ValueLabel, "", "", 5160, 1500, 1695, 495),
    control("Label10", CaptionLabel, "Y 轴角度", "", 3840, 2460, 1215, 375),
    control("Label2", ValueLabel, "", "", 5160, 2340, 1695, 495),
    control("Label12", CaptionLabel, "测量温度", "", 3720, 3240, 1215, 375),
    control("Label4", ValueLabel, "", "", 5160, 3120, 1695, 495),
    control("Label13", CaptionLabel, "X 轴磁场强度", "", 7080, 1560, 1815, 375),
    control("Label5", ValueLabel, "", "", 9120, 1440, 1695, 495),
    control("Label14", CaptionLabel, "Y 轴磁场强度", "", 7080, 2400, 1815, 375),
    control("Label6", ValueLabel, "", "", 9120, 2280, 1695, 495),
    control("Label15", CaptionLabel, "Z 轴磁场强度", "", 7080, 3240, 1815, 375),
    control("Label7", ValueLabel, "", "", 9120, 3120, 1695, 495),
    control("Label16", ActivityLamp, "", "", 240, 4080, 255, 255),
    control("Label8", StatusLabel, "", "", 660, 3960, 10215, 495),

    // Status lines.
    control("Label25", StatusLabel, "当前地址", "", 1680, 4560, 2295, 375),
    control("Label21", BorderedLabel, "", "", 4560, 7200, 3135, 375),
    hidden(control("Label24", BorderedLabel, " ", "", 4560, 7560, 3135, 375)),
    control("Label23", StatusLabel, "", "", 5280, 7680, 2235, 375),

    // Commands.
    control("Text3", TextBox, "1", "", 4680, 4560, 1335, 375),
    control("Command21", Button, "写地址", "", 6280, 4560, 1335, 375),
    control("Command1", CommandButton, "", "", 180, 5040, 1215, 495),
    control("Command2", CommandButton, "", "", 180, 5760, 1215, 495),
    control("Command3", CommandButton, "", "", 180, 6480, 1215, 495),
    control("Command4", CommandButton, "", "", 180, 7200, 1215, 495),
    control("Command5", CommandButton, "", "", 180, 7920, 1215, 495),
    handled(Control::SingleOutput,
            control("Command110", CommandButton, "", "", 9480, 5040, 1215, 495, kLightGreen)),
    control("Command111", CommandButton, "", "", 9480, 5760, 1215, 495, kLightGreen),
    control("Command15", CommandButton, "", "", 4665, 5040, 1335, 495),
    control("Command16", CommandButton, "", "", 4665, 5760, 1335, 495),
    control("Command17", CommandButton, "", "", 4665, 6480, 1335, 495),
    control("Command18", CommandButton, "", "", 6280, 5040, 1320, 495),
    control("Command19", CommandButton, "", "", 6280, 5760, 1320, 495),
    control("Command20", CommandButton, "", "", 6280, 6480, 1320, 495),
    control("KSZD", CommandButton, "", "", 7880, 5040, 1320, 495, kLightYellow),
    control("JSRC", CommandButton, "", "", 7880, 5760, 1320, 495, kLightYellow),
    control("Command24", CommandButton, "", "", 7880, 6480, 1320, 495, kLightYellow),
    control("Command23", CommandButton, "", "", 7880, 7200, 1335, 495, kLightYellow),
    control("Command11", CommandButton, "", "", 3170, 5040, 1215, 495),
    control("Command12", CommandButton, "", "", 3170, 5760, 1215, 495),
    control("Command14", CommandButton, "", "", 3170, 6480, 1215, 495),
    control("Command13", CommandButton, "", "", 3170, 7200, 1215, 495),
    control("Command27", CommandButton, "", "", 4680, 7560, 255, 255),
    control("GCZC", CommandButton, "", "", 5040, 7560, 255, 255),
    control("Command28", CommandButton, "", "", 5400, 7560, 255, 255),
    control("JSGC", CommandButton, "", "", 5760, 7560, 255, 255),
    control("Command29", CommandButton, "", "", 6120, 7560, 255, 255),
    control("KSSD", CommandButton, "", "", 6480, 7560, 255, 255),
    control("Command30", CommandButton, "", "", 6840, 7560, 255, 255),
    control("Command31", CommandButton, "", "", 7200, 7560, 255, 255),
    hidden(control("Command10", Button, "允许禁止", "", 7920, 4560, 1215, 375, kLightGreen)),
    control("Command9", CommandButton, "", "", 9480, 4560, 1215, 375, kLightGreen, false, false),
    hidden(control("Command6", Button, "创建文件", "设置X轴最大值", 1680, 5040, 1215, 495)),
    hidden(control("Command7", Button, "记录数据", "设置X轴最小值", 1680, 5760, 1215, 495)),
    hidden(control("Command8", Button, "角度补偿", "设置Y轴最大值", 1680, 6480, 1215, 495)),
    hidden(control("Label26(0)", StatusLabel, "start", "", 1680, 7200, 615, 375)),
    hidden(control("Label26(1)", StatusLabel, "finish", "", 1680, 7680, 615, 375)),
    hidden(control("Label26(2)", StatusLabel, "step", "", 1680, 8160, 615, 375)),
    hidden(control("Text6", TextBox, "-90", "", 2400, 7200, 735, 375)),
    hidden(control("Text4", TextBox, "90", "", 2400, 7680, 735, 375)),
    hidden(control("Text5", TextBox, "5", "", 2400, 8160, 735, 375)),
    control("Command26", Button, "开始保存数据", "", 9480, 6480, 1215, 495, kLightGreen),
    handled(Control::StartRecording,
            control("JL_SJ", Button, "停止保存数据", "", 9480, 7200, 1215, 495, kLightGreen)),
    control("Command22", Button, "结  束", "", 9480, 7920, 1215, 495, kRed),

    // The port row, along the bottom edge right of Command5.
    control("Label22", StatusLabel, "串口选择", "", 1560, 8160, 1080, 375),
    control("Shape3", PortLamp, "", "", 2700, 8130, 300, 300),
    handled(Control::PortNumber, control("Text2", TextBox, "1", "", 3120, 8100, 600, 375)),
    handled(Control::PortButton,
            control("Command25", Button, "打开串口", "", 3840, 8040, 1215, 495)),
    handled(Control::BaudList, control("Combo1", ComboBox, "9600", "", 5160, 8100, 1095, 375)),
};
// Stops the build if a handle is missing from the table or sits on two rows, for instance after a
// row is copied.
static_assert(everyHandleOnce<Control>(kControls), "each handle on exactly one row");

} // namespace

// The span points at a table with static storage, so callers may keep it.
std::span<const FormControl> form1Controls() {
    return kControls;
}

// Decides from the command table for a CommandButton and from the row itself for the other kinds.
bool isFactoryControl(const FormControl& control) {
    if (control.kind == ControlKind::CommandButton) {
        const auto* command = findCommandButton(control.name);
        // The row's own visible flag is not consulted here, so the false on Command9's row has no
        // effect on this answer. A name absent from the command table counts as not factory.
        return command != nullptr && !command->visible;
    }
    return !control.visible && control.name != "Label24";
}

namespace {

// Picture1, which the shared dial widget places.
constexpr FormPlace kDial{240, 960, 2715, 2685};
// The space kept between a moved control and what lies above it.
constexpr int kRowGap = 120;

FormPlace designPlace(const FormControl& c) {
    return FormPlace{c.left, c.top, c.width, c.height};
}

// The comparisons are strict, so controls that merely touch do not overlap. Label24 starts at 7560
// while Label21 ends at 7200 + 375 = 7575, so those two do.
bool overlap(const FormPlace& a, const FormPlace& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

int bottom(const FormPlace& p) {
    return p.top + p.height;
}

} // namespace

// Fills one place per control first, then in factory mode changes only the top of the controls
// that have to move; left, width and height stay as designed.
Form1Layout form1Layout(bool factoryMode) {
    const auto controls = form1Controls();
    Form1Layout layout{kForm1Width, kForm1Height, {}};
    for (const FormControl& c : controls) {
        layout.places.push_back(designPlace(c));
    }
    if (!factoryMode) {
        return layout;
    }

    // Label24 shows only once a soft-iron calibration has run, which only
    // factory mode offers: it is placed like a factory control.
    const auto factoryOnly = [](const FormControl& c) {
        return isFactoryControl(c) || c.name == "Label24";
    };
    // The dial has no row in the table, so its area is entered by hand; otherwise a factory
    // control could be left on top of it.
    std::vector<FormPlace> taken{kDial};
    int plainBottom = 0;
    // The plain controls are all collected before a factory control is tested. Label26(2) comes
    // before Label22 in the table, yet must be found to overlap it. The lowest plain edge is 8160
    // + 375 = 8535.
    for (const FormControl& c : controls) {
        if (!factoryOnly(c)) {
            taken.push_back(designPlace(c));
            plainBottom = std::max(plainBottom, bottom(designPlace(c)));
        }
    }
    std::vector<std::size_t> moved;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (!factoryOnly(controls[i])) {
            continue;
        }
        const FormPlace& p = layout.places[i];
        if (std::none_of(taken.begin(), taken.end(),
                         [&](const FormPlace& o) { return overlap(p, o); })) {
            // A factory control that stays also claims its spot, so later factory controls cannot
            // land on it.
            taken.push_back(layout.places[i]);
        } else {
            moved.push_back(i);
        }
    }
    if (moved.empty()) {
        return layout;
    }

    // The added rows below everything placed: a moved control goes into the
    // first row where nothing moved before it lies across its width.
    int designBottom = 0;
    // Covers the factory controls that stayed as well as the plain ones, so the first added row
    // clears both.
    for (const FormPlace& p : taken) {
        designBottom = std::max(designBottom, bottom(p));
    }
    struct Row {
        std::vector<std::size_t> members;
        int height = 0;
    };
    std::vector<Row> rows;
    for (std::size_t i : moved) {
        const FormPlace& p = layout.places[i];
        // Only the horizontal extents are compared, as all members of a row will share one top.
        // Label24 spans 4560 to 7695 and Label26(2) 1680 to 2295, so they fit in the same row.
        const auto fits = [&](const Row& row) {
            return std::none_of(row.members.begin(), row.members.end(), [&](std::size_t j) {
                const FormPlace& o = layout.places[j];
                return p.left < o.left + o.width && o.left < p.left + p.width;
            });
        };
        auto row = std::find_if(rows.begin(), rows.end(), fits);
        if (row == rows.end()) {
            // The iterator is taken from insert() because growing the vector may invalidate the
            // old one.
            row = rows.insert(rows.end(), Row{});
        }
        row->members.push_back(i);
        // The tallest member sets the row height, which keeps the next row clear of it.
        row->height = std::max(row->height, p.height);
    }
    // With the lowest edge at 8535, the first added row starts at 8535 + 120 = 8655.
    int top = designBottom + kRowGap;
    for (const Row& row : rows) {
        for (std::size_t i : row.members) {
            layout.places[i].top = top;
        }
        // Leaves a gap after the last row too, which the height below takes off again.
        top += row.height + kRowGap;
    }
    // Below the last row, the margin the design keeps below its lowest control.
    layout.height = top - kRowGap + (kForm1Height - plainBottom);
    return layout;
}

} // namespace compass::compass25
