#pragma once

#include "compass25/control.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace compass::compass25 {

// The kinds of control on Form1, as the Qt layer makes them.
enum class ControlKind {
    CommandButton, // caption, tooltip and visibility from the command table
    Button,
    CaptionLabel, // transparent, 宋体 14.25 pt
    ValueLabel,   // opaque in the highlight-text colour, 宋体 14.25 pt
    StatusLabel,  // transparent, the form's 宋体 9 pt
    BorderedLabel,
    TextBox,
    ComboBox,
    ActivityLamp, // Label16, a square
    PortLamp,     // Shape3, a filled circle
};

// One control of Form1 at its design place, in layout units of 1/1440 inch.
struct FormControl {
    std::string_view name;
    ControlKind kind;
    std::string_view text; // the design text
    std::string_view tooltip;
    int left, top, width, height;
    std::optional<std::uint32_t> face; // &H00BBGGRR face colour of a button
    bool visible = true;
    bool enabled = true;
    std::optional<Control> handle; // for the controls a table joins to something
};

// The window's outer size in layout units.
inline constexpr int kForm1Width = 11040;
inline constexpr int kForm1Height = 8670;

// Every control of Form1 but the dial Picture1 with Text1, the direction
// letters and the banner Label120, which the shared drawing layer places.
std::span<const FormControl> form1Controls();

// The object name of a handle's control: its row's name, or the name of a
// control made beside the table.
std::string_view controlName(Control handle);

// Whether the control is one that the plain window keeps hidden and factory
// mode shows (Label24 is neither: only the soft-iron result shows it).
bool isFactoryControl(const FormControl& control);

// A place on the window in layout units.
struct FormPlace {
    int left, top, width, height;
    bool operator==(const FormPlace&) const = default;
};

// The window as it opens: its size and one place for each control of
// form1Controls(), in the same order; in factory mode also the place of the
// capture progress line, which the design does not have.
struct Form1Layout {
    int width, height;
    std::vector<FormPlace> places;
    std::optional<FormPlace> captureProgress;
};

// The name of the capture progress line (factory mode only).
inline constexpr std::string_view kCaptureProgressName = "CaptureProgress";
// What a screen reader calls it; it reads the progress itself beside.
inline constexpr std::string_view kCaptureProgressSpoken = "记录进度";

// The plain window is the design. Factory mode shows the hidden controls as
// well, which the design never meant to be seen together: every designed
// control stays where it is, and the factory controls (and Label24, which
// only factory mode can show) move into one panel added below, which the
// window grows to hold: the capture buttons with the range boxes and the
// capture progress beside them, the field buttons, the soft-iron and factory
// calibration buttons, and the eight small squares as buttons wide enough
// for their captions.
Form1Layout form1Layout(bool factoryMode);

} // namespace compass::compass25
