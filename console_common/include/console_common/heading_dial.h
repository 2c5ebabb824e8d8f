#pragma once

#include <array>
#include <string>
#include <string_view>

namespace compass {

enum class HeadingSector {
    North,
    East,
    South,
    West,
    NorthEast,
    SouthEast,
    SouthWest,
    NorthWest,
    None
};

// The face of the heading box and of the direction letters.
enum class DialFace { SongTi, LiShu };

// How one console's dial differs from the other's: the spacing of the sector
// texts, the form of the heading text inside the dial, where the banner
// starts and the dial's face.
struct DialStyle {
    // By HeadingSector, North to NorthWest; None has no text.
    std::array<std::string_view, 8> sectorTexts{};
    bool headingShortest = true; // the shortest text of the degrees, else "0.0"
    float bannerStart = -240;
    DialFace face = DialFace::SongTi;
};

// Classifies the heading in tenths of a degree: the four exact cardinal values
// first, then the open ranges; anything above 3600 (or below 0) is None.
HeadingSector classifyHeading(double tenths);

std::string sectorText(HeadingSector sector, const DialStyle& style);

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

// The heading box's text (Text1) and the heading line (Label1) of T tenths
// and D degrees, as showHeading sets them.
std::string headingText(const DialStyle& style, double degrees);
std::string headingLine(const DialStyle& style, double tenths, double degrees);

// T in tenths and D in degrees: sets the two texts and, for a diagonal sector,
// the needle.
void showHeading(DialState& dial, const DialStyle& style, double tenths, double degrees);

enum class BannerColour { WindowFrame, Blue, Red };

// The scrolling banner "欢迎使用": left position in layout units and colour.
struct Banner {
    float left = -240;
    BannerColour colour = BannerColour::WindowFrame;

    static Banner forStyle(const DialStyle& style);
    void tick();
};

} // namespace compass
