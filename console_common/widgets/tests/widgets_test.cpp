#include "console_common/heading_dial.h"
#include "console_widgets/banner_label.h"
#include "console_widgets/dial_widget.h"
#include "console_widgets/font_faces.h"
#include "console_widgets/layout_units.h"
#include "console_widgets/repaint_throttle.h"
#include "console_widgets/system_colours.h"
#include "window_helpers.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <cstdint>
#include <gtest/gtest.h>

namespace compass {
namespace {

using namespace std::chrono_literals;

TEST(LayoutUnits, FifteenUnitsToAPixel) {
    EXPECT_EQ(layoutRect(240, 960, 2715, 2685), QRect(16, 64, 181, 179));
    EXPECT_EQ(layoutRect(-240, 0, 11835, 435), QRect(-16, 0, 789, 29));
    EXPECT_EQ(unitsToPixels(11040), 736);
}

TEST(DesignColour, PlainAndSystemColours) {
    EXPECT_EQ(designColour(0x000000FF), QColor(255, 0, 0));
    EXPECT_EQ(designColour(0x0080FF80), QColor(128, 255, 128));
    EXPECT_EQ(designColour(0x80000007), systemColour(SystemColour::MenuText));
    EXPECT_EQ(designColour(0x80000002), systemColour(SystemColour::ActiveCaption));
}

TEST(FontFaces, DesignFacesResolveToTheFreeStandIns) {
    struct Case {
        const char* face;
        const char* family;
    };
    for (const Case& c : {Case{kSongTi, kSongTiStandIn}, Case{kKaiTi, kKaiTiStandIn},
                          Case{kLiShu, kKaiTiStandIn}}) {
        QFont font = designFont(c.face, 14.25);
        EXPECT_EQ(QFontInfo(font).family().toStdString(), c.family) << c.face;
        EXPECT_EQ(font.pixelSize(), 19) << c.face;
    }
}

// Renders the widget and tells whether the pixel at (x, y) layout units is
// mostly red.
bool redAt(QWidget& widget, int x, int y) {
    QImage image = widget.grab().toImage();
    const QColor c = image.pixelColor(unitsToPixels(x), unitsToPixels(y));
    return c.red() > 200 && c.green() < 120 && c.blue() < 120;
}

TEST(DialWidget, DrawsTheNeedleWhereTheStatePutsIt) {
    QWidget window;
    DialWidget dial(DialStyle{}, &window);
    EXPECT_EQ(dial.objectName(), "Picture1");
    EXPECT_EQ(dial.geometry(), QRect(16, 64, 181, 179));

    // At start the needle points north.
    EXPECT_TRUE(redAt(dial, 1320, 700));
    EXPECT_FALSE(redAt(dial, 1900, 1320));

    DialState state;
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
    EXPECT_EQ(QFontInfo(song.headingBox()->font()).family().toStdString(), kSongTiStandIn);
    EXPECT_EQ(QFontInfo(li.headingBox()->font()).family().toStdString(), kKaiTiStandIn);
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
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(label->pos(), c.at);
        EXPECT_TRUE(label->font().bold());
    }
}

TEST(BannerLabel, FollowsTheBannerState) {
    QWidget window;
    BannerLabel label(&window);
    EXPECT_EQ(label.text(), QString::fromUtf8("欢迎使用"));
    EXPECT_EQ(label.toolTip(), "QM7140");

    Banner banner = Banner::forStyle(DialStyle{.bannerStart = -240});
    label.apply(banner);
    EXPECT_EQ(label.pos(), QPoint(-16, 0));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), systemColour(SystemColour::WindowFrame));

    banner.tick();
    label.apply(banner);
    EXPECT_EQ(label.pos(), QPoint(-9, 0));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    banner.tick();
    label.apply(banner);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST(RepaintThrottle, DrawsEachRevisionOnce) {
    std::uint64_t revision = 1;
    int draws = 0;
    RepaintThrottle repaint([&] { return revision; }, [&] { ++draws; });

    repaint.drawNow();
    repaint.drawNow();
    repaint.drawSoon();
    EXPECT_EQ(draws, 1);

    // However often the frames ask, a new revision is drawn once, now or
    // when its interval is over.
    ++revision;
    for (int i = 0; i < 5; ++i) {
        repaint.drawSoon();
    }
    testing::pumpEvents([&] { return draws == 2; }, 5000ms);
    repaint.drawSoon();
    EXPECT_EQ(draws, 2);

    ++revision;
    repaint.drawNow();
    EXPECT_EQ(draws, 3);
}

} // namespace
} // namespace compass
