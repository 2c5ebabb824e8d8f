#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace compass {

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
};

// The window's outer size in layout units.
inline constexpr int kForm1Width = 11040;
inline constexpr int kForm1Height = 8670;

// Every control of Form1 but the dial Picture1 with Text1, the direction
// letters and the banner Label120, which the shared drawing layer places.
std::span<const FormControl> form1Controls();

} // namespace compass
