#pragma once

#include "compass20/control.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace compass::compass20 {

// The kinds of control on Form1, as the Qt window makes them.
enum class ControlKind {
    CommandButton, // caption, tooltip and enabled state from legacyButtons()
    Button,
    CaptionLabel, // transparent, 宋体 14.25 pt
    ValueLabel,   // opaque, 宋体 14.25 pt bold
    HeadingLabel, // Label1: opaque, 宋体 12 pt bold
    EchoLabel,    // Label8: the form's 宋体 9 pt
    PortCaption,  // Label23, Label21: transparent, 楷体_GB2312 12 pt bold
    StatusLabel,  // Label22: transparent, borderless, the form's font
    ActivityLamp, // Label16: a red square
    TextBox,
    ComboBox,
};

// One control of Form1 at its design place, in layout units of 1/1440 inch.
struct FormControl {
    std::string_view name;
    ControlKind kind;
    std::string_view text; // the design text; a command button's is in its table
    int left, top, width, height;
    std::optional<std::uint32_t> face; // &H00BBGGRR face colour of a button
    bool largerFont = false;           // the last column: 宋体 10.5 pt
    std::optional<Control> handle;     // for the controls a table joins to something
};

// The client area in layout units.
inline constexpr int kForm1Width = 10395;
inline constexpr int kForm1Height = 8400;

// Every control of Form1 but the dial Picture1 with Text1, the direction
// letters and the banner Label120, which the shared drawing layer places.
std::span<const FormControl> form1Controls();

// The object name of a handle's control: its row's name, or the name of a
// control made beside the table.
std::string_view controlName(Control handle);

} // namespace compass::compass20
