#pragma once

#include <string>

namespace compass {

enum class HeadingSector { North, East, South, West, NorthEast, SouthEast, SouthWest, NorthWest, None };

// The two consoles differ in the spacing of the sector texts and in the form
// of the heading text inside the dial.
enum class DialVariant { Compass25, Compass20 };

// Classifies the heading in tenths of a degree: the four exact cardinal values
// first, then the open ranges; anything above 3600 (or below 0) is None.
HeadingSector classifyHeading(double tenths);

std::string sectorText(HeadingSector sector, DialVariant variant);

struct DialPoint {
    float x = 0;
    float y = 0;
};

// What the dial shows; positions in layout units inside the dial picture.
struct DialState {
    std::string headingText; // Text1
    std::string headingLine; // Label1
    std::string sectorText;  // the sector text of the last heading
    DialPoint needleStart{1320, 1320};
    DialPoint needleEnd{1320, 360};
};

// T in tenths and D in degrees: sets the two texts and, for a diagonal sector,
// the needle.
void showHeading(DialState& dial, DialVariant variant, double tenths, double degrees);

enum class BannerColour { WindowFrame, Blue, Red };

// The scrolling banner "欢迎使用": left position in layout units and colour.
struct Banner {
    float left = -240;
    BannerColour colour = BannerColour::WindowFrame;

    static Banner forVariant(DialVariant variant);
    void tick();
};

} // namespace compass
