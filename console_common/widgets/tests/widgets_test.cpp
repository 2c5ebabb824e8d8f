/*
 * Checks unit and colour conversion, the choice of font faces, the dial with its letters, the
 * moving banner and the repaint throttle. The drawing tests never show a window: they render a
 * widget with grab() and look for coloured pixels in the image. A DialState or Banner is changed
 * first and reaches its widget through apply(), so each check of the widget follows that call. The
 * expected font family depends on the platform and, under Windows, on the installed fonts, which
 * is why the font checks go through drawnFamily.
 */
#include "console_common/heading_dial.h"
#include "console_common/widgets/banner_label.h"
#include "console_common/widgets/dial_widget.h"
#include "console_common/widgets/font_faces.h"
#include "console_common/widgets/layout_units.h"
#include "console_common/widgets/repaint_throttle.h"
#include "console_common/widgets/system_colours.h"
#include "window_helpers.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace compass {
namespace {

using namespace std::chrono_literals;

TEST(LayoutUnits, FifteenUnitsToAPixel) {
    // Position and size are both divided by 15: 240 / 15 = 16, 960 / 15 = 64, 2715 / 15 = 181 and
    // 2685 / 15 = 179.
    EXPECT_EQ(layoutRect(240, 960, 2715, 2685), QRect(16, 64, 181, 179));
    // A left edge outside the parent keeps its sign: -240 / 15 = -16.
    EXPECT_EQ(layoutRect(-240, 0, 11835, 435), QRect(-16, 0, 789, 29));
    EXPECT_EQ(unitsToPixels(11040), 736);
}

TEST(DesignColour, PlainAndSystemColours) {
    EXPECT_EQ(designColour(0x000000FF), QColor(255, 0, 0));
    EXPECT_EQ(designColour(0x0080FF80), QColor(128, 255, 128));
    // The high bit marks a system colour, whose index is the low byte: 7 is MenuText and, below, 2
    // is ActiveCaption.
    EXPECT_EQ(designColour(0x80000007), systemColour(SystemColour::MenuText));
    EXPECT_EQ(designColour(0x80000002), systemColour(SystemColour::ActiveCaption));
}

// The family that draws a design face: the free stand-in, but on a Windows
// PC the face itself where it is installed, or the stand-in it has.
std::string drawnFamily([[maybe_unused]] const char* face,
                        [[maybe_unused]] const char* freeStandIn) {
#ifdef _WIN32
    const auto hasFamily = [](const QString& family) { return QFontDatabase::hasFamily(family); };
    for (const FaceStandIn& standIn : windowsStandIns(hasFamily)) {
        if (std::string_view(standIn.face) == face) {
            return standIn.drawnWith.toStdString();
        }
    }
    return face;
#else
    return freeStandIn;
#endif
}

TEST(FontFaces, DesignFacesResolveToTheFreeStandIns) {
    struct Case {
        const char* face;
        const char* family;
    };
    for (const Case& c : {Case{kSongTi, kSongTiStandIn}, Case{kKaiTi, kKaiTiStandIn},
                          Case{kLiShu, kKaiTiStandIn}}) {
        QFont font = designFont(c.face, 14.25);
        // QFontInfo reports the family Qt really matched; the font's own family() would only
        // repeat the one asked for.
        EXPECT_EQ(QFontInfo(font).family().toStdString(), drawnFamily(c.face, c.family)) << c.face;
        // 14.25 points at 96 dots per inch are 14.25 * 96 / 72 = 19 pixels. QFont::pixelSize() is
        // -1 for a font sized in points, so designFont has to set the size in pixels.
        EXPECT_EQ(font.pixelSize(), 19) << c.face;
    }
}

// A Windows PC draws a design face it has (by its Chinese or its English
// name) in itself, and one it lacks in the nearest face it has.
TEST(FontFaces, WindowsDrawsAFaceItLacksInTheNearestItHas) {
    struct Case {
        const char* pc;
        std::vector<const char*> installed;
        std::vector<FaceStandIn> standIns;
    };
    const std::vector<Case> cases{
        {"all three", {"宋体", "楷体_GB2312", "隶书"}, {}},
        {"English names", {"SimSun", "KaiTi_GB2312", "LiSu"}, {}},
        {"later Windows", {"SimSun", "楷体"}, {{kKaiTi, "楷体"}, {kLiShu, "楷体"}}},
        {"free faces",
         {"NSimSun", kKaiTiStandIn},
         {{kSongTi, "NSimSun"}, {kKaiTi, kKaiTiStandIn}, {kLiShu, kKaiTiStandIn}}},
        {"Kai alone", {"楷体_GB2312"}, {{kSongTi, ""}, {kLiShu, "楷体_GB2312"}}},
        {"none", {}, {{kSongTi, ""}, {kKaiTi, ""}, {kLiShu, ""}}},
    };
    for (const Case& c : cases) {
        // Answers from the case's own list, so the result does not depend on the fonts of the
        // machine that runs the test.
        const auto hasFamily = [&c](const QString& family) {
            return std::any_of(c.installed.begin(), c.installed.end(),
                               [&family](const char* name) { return family == name; });
        };
        EXPECT_EQ(windowsStandIns(hasFamily), c.standIns) << c.pc;
    }
    EXPECT_EQ(standInNotice({kLiShu, "楷体"}).toStdString(),
              "the face 隶书 is not installed; its texts are drawn in 楷体");
    EXPECT_EQ(standInNotice({kSongTi, ""}).toStdString(),
              "the face 宋体 is not installed, nor any face that stands in for it; its texts are "
              "drawn in the default face");
}

// Renders the widget and tells whether the pixel at (x, y) layout units is
// mostly red.
bool redAt(QWidget& widget, int x, int y) {
    QImage image = widget.grab().toImage();
    const QColor c = image.pixelColor(unitsToPixels(x), unitsToPixels(y));
    // The limits leave room for a red blended with its surroundings, yet refuse white, whose green
    // and blue are 255.
    return c.red() > 200 && c.green() < 120 && c.blue() < 120;
}

TEST(DialWidget, DrawsTheNeedleWhereTheStatePutsIt) {
    QWidget window;
    // The window is declared before its child, so the child is destroyed first and leaves its
    // parent. The other way round, the window would delete an object that lives on the stack.
    DialWidget dial(DialStyle{}, &window);
    EXPECT_EQ(dial.objectName(), "Picture1");
    EXPECT_EQ(dial.geometry(), QRect(16, 64, 181, 179));

    // At start the needle points north.
    EXPECT_TRUE(redAt(dial, 1320, 700));
    EXPECT_FALSE(redAt(dial, 1900, 1320));

    DialState state;
    // Fills only the state; the dial changes with apply(). At 89.9 degrees the needle points
    // almost due east, so the red leaves the spot above the centre, near pixel (88, 47), for the
    // one to its right, near (127, 88).
    showHeading(state, DialStyle{}, 899, 89.9);
    dial.apply(state);
    EXPECT_EQ(dial.headingBox()->text(), "89.9");
    EXPECT_TRUE(redAt(dial, 1900, 1320));
    EXPECT_FALSE(redAt(dial, 1320, 700));
}

TEST(DialWidget, HeadingBoxFaceFollowsTheStyle) {
    QWidget window;
    DialWidget song(DialStyle{.face = DialFace::SongTi}, &window);
    DialWidget li(DialStyle{.face = DialFace::LiShu}, &window);
    EXPECT_EQ(QFontInfo(song.headingBox()->font()).family().toStdString(),
              drawnFamily(kSongTi, kSongTiStandIn));
    EXPECT_EQ(QFontInfo(li.headingBox()->font()).family().toStdString(),
              drawnFamily(kLiShu, kKaiTiStandIn));
    EXPECT_EQ(song.headingBox()->geometry(), QRect(56, 112, 65, 25));
}

TEST(DirectionLetters, FourLettersAroundTheDial) {
    QWidget window;
    addDirectionLetters(&window, DialStyle{});
    struct Case {
        const char* name;
        const char* text;
        QPoint at;
    };
    for (const Case& c : {Case{"Label17", "北", {96, 40}}, Case{"Label20", "东", {200, 144}},
                          Case{"Label19", "南", {96, 240}}, Case{"Label18", "西", {0, 144}}}) {
        auto* label = window.findChild<QLabel*>(c.name);
        // The lines below dereference the label, so a missing one has to end the test here.
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(label->pos(), c.at);
        EXPECT_TRUE(label->font().bold());
    }
}

// The columns of `image` that hold a pixel of about `colour` (the edges of
// the glyphs are blended): [first, last], or empty when none does.
std::optional<std::pair<int, int>> columnsOf(const QImage& image, const QColor& colour) {
    std::optional<std::pair<int, int>> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // The differences of the three channels are added up. Pure red and pure blue are 510
            // apart, so neither passes for the other, while a blue blended to (64, 64, 255) is 128
            // away and still counts.
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                160) {
                // The first hit fixes the left end and each later one moves the right end: hits in
                // columns 3, 4 and 7 give [3, 7], gaps included.
                columns = std::pair{columns ? columns->first : x, x};
                break;
            }
        }
    }
    return columns;
}

TEST(BannerLabel, FollowsTheBannerState) {
    QWidget window;
    window.resize(400, 300);
    BannerLabel label(&window);
    EXPECT_EQ(label.text(), QString::fromUtf8("欢迎使用"));
    EXPECT_EQ(label.toolTip(), "QM7140");

    // -240 units are -16 pixels, so the text starts partly beyond the left edge. The label itself
    // stays at (0, 0); only the text moves inside it.
    Banner banner = Banner::forStyle(DialStyle{.bannerStart = -240});
    label.apply(banner);
    EXPECT_EQ(label.textLeft(), -16);
    EXPECT_EQ(label.textColour(), systemColour(SystemColour::WindowFrame));
    EXPECT_EQ(label.geometry().topLeft(), QPoint(0, 0)) << "a strip fixed along the top edge";
    EXPECT_EQ(label.width(), window.width());

    // Each step draws the text at its new place in its new colour, and
    // nothing of it is left at the old place.
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    std::optional<std::pair<int, int>> before;
    // From -16 the text moves on by 7, 6 and 7 pixels, and its colour alternates between blue and
    // red.
    for (const auto& [left, colour, old] :
         {std::tuple{-9, blue, red}, std::tuple{-3, red, blue}, std::tuple{4, blue, red}}) {
        banner.tick();
        label.apply(banner);
        EXPECT_EQ(label.textLeft(), left);
        EXPECT_EQ(label.textColour(), colour);
        const QImage drawn = label.grab().toImage();
        const auto columns = columnsOf(drawn, colour);
        ASSERT_TRUE(columns) << "no text drawn at " << left;
        // The image begins at column 0, so the part of the text left of it cannot be found.
        EXPECT_GE(columns->first, std::max(left, 0));
        EXPECT_LT(columns->second, left + label.sizeHint().width());
        if (before) {
            // The right ends are compared because the left end is cut off at the edge while the
            // text's place is negative, and so might not move.
            EXPECT_GT(columns->second, before->second) << "the text moved right";
        }
        before = columns;
        EXPECT_FALSE(columnsOf(drawn, old)) << "the text of the step before is gone";
    }
}

TEST(RepaintThrottle, DrawsEachRevisionOnce) {
    std::uint64_t revision = 1;
    int draws = 0;
    RepaintThrottle repaint([&] { return revision; }, [&] { ++draws; });

    repaint.drawNow();
    repaint.drawNow();
    repaint.drawSoon();
    // The first drawNow() drew revision 1; the two calls after it found nothing new to draw.
    EXPECT_EQ(draws, 1);

    // However often the frames ask, a new revision is drawn once, now or
    // when its interval is over.
    ++revision;
    for (int i = 0; i < 5; ++i) {
        repaint.drawSoon();
    }
    // The postponed draw needs a running event loop. The wait's own result is not checked: if the
    // draw has not come after five seconds, the count below fails.
    testing::pumpEvents([&] { return draws == 2; }, 5000ms);
    repaint.drawSoon();
    EXPECT_EQ(draws, 2);

    ++revision;
    repaint.drawNow();
    // No events are processed since the call, so drawNow() must have drawn before it returned.
    EXPECT_EQ(draws, 3);
}

} // namespace
} // namespace compass
