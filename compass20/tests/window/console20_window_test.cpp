/*
 * Tests the compass20 window by running the real console and window over a fake link, a folder of
 * the test's own and a clock that stands still. The fixture starts and shows the window, and a
 * test that needs the port opens it by clicking the port button. Layout tests compare the widgets
 * with the control and button tables and with fixed places, colours and fonts. Behaviour tests
 * click buttons or feed bytes to the link, then read the label texts, the bytes in link.written,
 * or the files under root. A fed frame is read back from the labels after events have been pumped.
 */
#include "../drive_c_folder.h"
#include "compass20/command_buttons.h"
#include "compass20/window/console20_layout.h"
#include "compass20/window/console20_window.h"
#include "console_common/widgets/banner_label.h"
#include "console_common/widgets/font_faces.h"
#include "console_common/widgets/layout_units.h"
#include "console_common/widgets/system_colours.h"
#include "fake_link.h"
#include "platform/utf8_path.h"
#include "view_buttons.h"
#include "window_helpers.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace compass {

using namespace compass::compass20;
namespace {

using namespace std::chrono_literals;

namespace fs = std::filesystem;
using testing::FakeLink;
using testing::pumpEvents;

// The console's clock always returns this moment, so the archive name expected in
// TheCloseBoxRunsTheExitOnce can be written out: 2009-5-12 14.05.
const LocalDateTime kStart{2009, 5, 12, 14, 5, 0};

// Builds a fresh folder, link, console and window for each test, so files, written bytes and exit
// state don't carry over from one test to the next.
class Form1Test : public ::testing::Test {
protected:
    // The console takes the link and the folder's path, and the window takes the console; root and
    // link are ready by then because they are declared first.
    Form1Test()
        : console(link, Console20Folders{root.path(), root.path() / "Program Files"},
                  [] { return kStart; }),
          form(console) {
        form.start();
        form.show();
    }

    // The dial's parts, the direction letters and the banner, which the
    // shared drawing layer makes under their design names.
    template <typename T> T* find(const char* name) {
        // findChild gives null when no child has this name and type. EXPECT_NE records that but
        // doesn't stop the test, so the caller still receives the null pointer.
        T* widget = form.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString text(Control label) { return form.control<QLabel>(label)->text(); }

    // The order of these four members matters: they are built from top to bottom and destroyed
    // from bottom to top, so the window goes before the console it uses, and the console before
    // its link and folder.
    testing::DriveCFolder root;
    FakeLink link;
    Console20 console;
    Console20Window form;
};

TEST_F(Form1Test, FixedSizeWindowWithItsDesignCaption) {
    // The design's 693 x 560, grown by the health strip below it.
    const QWidget* strip = form.findChild<QWidget*>("HealthStrip");
    // ASSERT rather than EXPECT, since the next lines read the strip's height through this
    // pointer.
    ASSERT_NE(strip, nullptr);
    EXPECT_GT(strip->height(), 0);
    EXPECT_EQ(strip->geometry(), QRect(0, 560, 693, strip->height()));
    EXPECT_EQ(form.size(), QSize(693, 560 + strip->height()));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.windowTitle(), "新TRX-5120电子罗盘校准输出软件2.1");
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(Form1Test, EveryButtonWithItsCaptionTooltipStateAndPlace) {
    int commandButtons = 0;
    // Walks the layout table and looks up each command button's expected caption, tooltip and
    // enabled state in the button table through the shared handle.
    for (const FormControl& row : form1Controls()) {
        if (row.kind != ControlKind::CommandButton) {
            continue;
        }
        ++commandButtons;
        SCOPED_TRACE(std::string(row.name));
        // The start joined the two tables by the handle.
        ASSERT_TRUE(row.handle.has_value());
        const LegacyButton& b = *findLegacyButton(*row.handle);
        auto* button = form.control<QPushButton>(row);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), b.caption);
        EXPECT_EQ(button->toolTip().toStdString(), b.tooltip);
        EXPECT_EQ(button->isEnabled(), b.enabled);
        EXPECT_TRUE(button->isVisible());
        // The design units work out at 15 to a pixel: 1215 / 15 = 81 and 495 / 15 = 33.
        EXPECT_EQ(button->size(), QSize(81, 33)); // 1215 x 495
    }
    // The loop alone would miss a button that is in the button table but has no row in the layout
    // table; the equal counts catch that.
    EXPECT_EQ(commandButtons, static_cast<int>(legacyButtons().size()));
    EXPECT_EQ(form.control<QPushButton>(Control::KeepRecord)->text(), "保存文件");
    EXPECT_EQ(form.control<QPushButton>(Control::ExitButton)->text(), "结束");
    EXPECT_EQ(form.control<QPushButton>(Control::PortButton)->text(), "打开串口");

    using enum Control;
    struct Place {
        Control control;
        int left, top;
    };
    // Places are in design units like the sizes above, so Rate1 at 720, 4680 belongs at pixel 48,
    // 312.
    for (const Place& p : {Place{Rate1, 720, 4680}, Place{NormalOutput, 8640, 6840},
                           Place{Rate5, 720, 7560}, Place{RecordAxisLimits, 2280, 7560},
                           Place{PortButton, 6960, 7800}, Place{ExitButton, 8640, 7680},
                           Place{CalibrationStart, 5400, 6840}, Place{StopRotation, 3840, 6120}}) {
        const QWidget* widget = form.control(p.control);
        EXPECT_EQ(widget->pos(), QPoint(unitsToPixels(p.left), unitsToPixels(p.top)))
            << widget->objectName().toStdString();
    }

    struct Face {
        Control control;
        QColor colour;
        // Selects the expected font height: 10.5 pt at 96 dpi is 10.5 * 96 / 72 = 14 pixels. The
        // two yellow calibration buttons pass false and are expected at 12.
        bool lastColumn = true; // 宋体 10.5 pt
    };
    for (const Face& f :
         {Face{KeepRecord, QColor(128, 255, 128)}, Face{SingleOutput, QColor(128, 255, 128)},
          Face{ContinuousOutput, QColor(128, 255, 128)}, Face{NormalOutput, QColor(0, 192, 0)},
          Face{ExitButton, QColor(255, 0, 0)}, Face{CalibrationStart, QColor(255, 255, 128), false},
          Face{CalibrationEnd, QColor(255, 255, 128), false}}) {
        auto* button = form.control<QPushButton>(f.control);
        const std::string name = button->objectName().toStdString();
        EXPECT_EQ(button->palette().color(QPalette::Button), f.colour) << name;
        EXPECT_EQ(button->font().pixelSize(), f.lastColumn ? 14 : 12) << name;
    }
}

TEST_F(Form1Test, ReadoutsAndPortRowInPlaceWithTheirFaces) {
    using enum Control;
    const auto label = [this](Control handle) { return form.control<QLabel>(handle); };
    struct Caption {
        QLabel* label;
        const char* text;
        const char* family;
    };
    for (const Caption& c : {Caption{label(HeadingCaption), "罗盘与磁北的夹角", kSongTiStandIn},
                             Caption{label(TiltPCaption), "P 轴角度", kSongTiStandIn},
                             Caption{label(TiltRCaption), "R 轴角度", kSongTiStandIn},
                             Caption{label(TemperatureCaption), "测量温度", kSongTiStandIn},
                             Caption{label(FieldXCaption), "X 轴磁场强度", kSongTiStandIn},
                             Caption{label(FieldYCaption), "Y 轴磁场强度", kSongTiStandIn},
                             Caption{label(FieldZCaption), "Z 轴磁场强度", kSongTiStandIn},
                             Caption{label(BaudCaption), "波特率：", kKaiTiStandIn},
                             Caption{label(PortCaption), "串口选择：", kKaiTiStandIn},
                             Caption{find<QLabel>("Label17"), "北", kKaiTiStandIn},
                             Caption{find<QLabel>("Label20"), "东", kKaiTiStandIn},
                             Caption{find<QLabel>("Label19"), "南", kKaiTiStandIn},
                             Caption{find<QLabel>("Label18"), "西", kKaiTiStandIn}}) {
        const std::string name = c.label->objectName().toStdString();
        EXPECT_EQ(c.label->text(), QString::fromUtf8(c.text)) << name;
        EXPECT_EQ(QFontInfo(c.label->font()).family().toStdString(), c.family) << name;
    }
    for (const Control value : {TiltP, TiltR, Temperature, FieldX, FieldY, FieldZ}) {
        const QLabel* shown = label(value);
        const std::string name = shown->objectName().toStdString();
        EXPECT_TRUE(shown->text().isEmpty()) << name;
        // The stand-in has no bold: the values take the captions' face and
        // weight, so their digits look like the captions' letters.
        const QFont caption = label(TiltPCaption)->font();
        EXPECT_EQ(QFontInfo(shown->font()).family(), QFontInfo(caption).family()) << name;
        EXPECT_EQ(QFontInfo(shown->font()).weight(), QFontInfo(caption).weight()) << name;
        EXPECT_EQ(shown->size(), QSize(113, 25)) << name; // 1695 x 375
    }
    // Each value label stands right of its caption on the same row.
    for (auto [caption, value] :
         {std::pair{HeadingCaption, HeadingLine}, std::pair{TiltPCaption, TiltP},
          std::pair{TiltRCaption, TiltR}, std::pair{TemperatureCaption, Temperature},
          std::pair{FieldXCaption, FieldX}, std::pair{FieldYCaption, FieldY},
          std::pair{FieldZCaption, FieldZ}}) {
        const QWidget* c = form.control(caption);
        const QWidget* v = form.control(value);
        EXPECT_EQ(c->y(), v->y()) << v->objectName().toStdString();
        EXPECT_LE(c->geometry().right(), v->x()) << v->objectName().toStdString();
    }
    EXPECT_EQ(label(ActivityLamp)->palette().color(QPalette::Window), QColor(255, 0, 0));
    // A negative left edge means the banner's text begins outside its label, 480 / 15 = 32 pixels
    // to the left.
    EXPECT_EQ(find<BannerLabel>("Label120")->textLeft(), unitsToPixels(-480));
    EXPECT_EQ(form.control<QLineEdit>(Control::PortNumber)->text(), "1");
    auto* combo = form.control<QComboBox>(Control::BaudList);
    EXPECT_EQ(combo->currentText(), "9600");
    EXPECT_EQ(combo->count(), 6);
    EXPECT_EQ(QFontInfo(find<QLineEdit>("Text1")->font()).family().toStdString(), kKaiTiStandIn);
}

TEST_F(Form1Test, NoControlCoversAnother) {
    // The banner creeps over everything by design, the echo line runs past the
    // right edge, and the letters 南 and 西 reach over the dial's edge.
    std::vector<QWidget*> controls;
    // Direct children only, because geometry() is relative to the parent: rectangles of widgets
    // nested in different parents couldn't be compared.
    for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->objectName().isEmpty() && w->objectName() != "Label120" && w->isVisible()) {
            controls.push_back(w);
        }
    }
    // Keeps the test from passing on an empty or nearly empty list, for instance if the window
    // weren't shown and the visibility filter dropped its controls.
    ASSERT_GT(controls.size(), 45u);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const QRect a = controls[i]->geometry();
        // Label8 is the one control allowed to leave the window's rectangle; it is still checked
        // for overlap below.
        if (controls[i]->objectName() != "Label8") {
            EXPECT_TRUE(form.rect().contains(a)) << controls[i]->objectName().toStdString();
        }
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            // A set has no order, so the allowed pairs match whichever of the two widgets comes
            // first in the child list.
            const std::set<QString> pair = {controls[i]->objectName(), controls[j]->objectName()};
            if (pair == std::set<QString>{"Picture1", "Label19"} ||
                pair == std::set<QString>{"Picture1", "Label18"}) {
                continue;
            }
            // Two rectangles intersect when they share at least one pixel, so controls that merely
            // touch edge to edge pass.
            EXPECT_FALSE(a.intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " and "
                << controls[j]->objectName().toStdString();
        }
    }
}

TEST_F(Form1Test, AFrameFillsTheReadoutsAndAButtonSendsItsByte) {
    form.control<QPushButton>(Control::PortButton)->click();
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(form.control<QPushButton>(Control::PortButton)->text(), "关闭串口");

    // Bytes not set below stay zero. Two-byte values have the high byte first: 0x03 0xE8 is 1000,
    // and 0xFF 0xFF is -1 as a signed number.
    ByteBuffer frame(20, 0);
    frame[6] = 0x03; // tiltR 1000
    frame[7] = 0xE8;
    frame[8] = 0xFF; // tiltP -1
    frame[9] = 0xFF;
    frame[10] = 0x08; // fieldX 0.15625
    frame[16] = 0x11; // 45.25 degrees
    frame[17] = 0xAD;
    frame[18] = 0xFF; // -1
    link.feed(frame);
    // The echo line is the sign that the frame has reached the window; reading the labels before
    // it fills could find them still empty.
    ASSERT_TRUE(pumpEvents([&] { return !text(Control::EchoLine).isEmpty(); }, 5000ms));

    // 0x11AD is 4525, or 45.25 degrees, and is shown as 45.3. The half is exact in binary, so this
    // pins rounding away from zero, where round-half-to-even would give 45.2.
    EXPECT_EQ(text(Control::HeadingLine), "东北:  45.3");
    EXPECT_EQ(text(Control::TiltP), "-0.057");
    // The tilt counts are thousandths of a radian: 1000 is 1 radian, or 57.296 degrees, and the -1
    // above becomes -0.057.
    EXPECT_EQ(text(Control::TiltR), "57.296");
    EXPECT_EQ(text(Control::Temperature), "-1");
    // Another exact half: 0.15625 cut to four decimals must round up to 0.1563.
    EXPECT_EQ(text(Control::FieldX), "0.1563");
    // Bytes are echoed in hex without a leading zero, so 0x08 is 8, and a space follows each one,
    // the last included.
    EXPECT_EQ(text(Control::EchoLine), "0 0 0 0 0 0 3 E8 FF FF 8 0 0 0 0 0 11 AD FF 0 ");
    EXPECT_EQ(find<QLineEdit>("Text1")->text(), "45.3");

    form.control<QPushButton>(Control::SingleOutput)->click();
    form.control<QPushButton>(Control::XAxisMax)->click(); // disabled: no click reaches it
    // One write in total also shows that opening the port and receiving the frame sent nothing.
    ASSERT_EQ(link.written.size(), 1u);
    EXPECT_EQ(link.written[0], ByteBuffer{0xA2});
}

TEST_F(Form1Test, IconBaudListAndKeys) {
    EXPECT_FALSE(form.windowIcon().pixmap(32, 32).isNull());
    EXPECT_EQ(form.control<QComboBox>(Control::BaudList)->currentIndex(), 3)
        << "the list opens on 9600";

    // Row by row, left to right; the disabled buttons are passed over.
    EXPECT_EQ(testing::tabStops(*form.control(Control::Rate1), 7),
              (std::vector<std::string>{"Command1", "Command15", "Command18", "Command26",
                                        "Command2", "Command16", "Command19"}));
    form.control<QPushButton>(Control::PortButton)->click();
    ASSERT_TRUE(link.isOpen());
    // QPushButton itself answers Enter only as a default or auto-default button, so this checks
    // more than that the button can take focus.
    testing::pressEnter(*form.control<QPushButton>(Control::SingleOutput));
    ASSERT_EQ(link.written.size(), 1u);
    EXPECT_EQ(link.written[0], ByteBuffer{0xA2});
}

// The views' buttons at the strip's right end come after every designed
// control in the Tab order, and each opens and closes its view.
TEST_F(Form1Test, ViewButtonsFollowTheDesignedControlsAndOpenTheirViews) {
    // 200 is far more stops than the seven asked for above, so the walk can pass all the designed
    // controls and reach the strip's buttons.
    testing::expectViewButtons(form, testing::tabStops(*form.control(Control::Rate1), 200),
                               testing::kViewButtons, [&](std::size_t view, bool open) {
                                   // Only the first view's open state is compared with the console
                                   // here.
                                   if (view == 0) {
                                       EXPECT_EQ(console.calibrationView().open(), open);
                                   }
                               });
    EXPECT_TRUE(link.written.empty()) << "a view's button sends nothing";
}

TEST_F(Form1Test, PortFailureShowsInLabel22) {
    // Must be set before the click, since the click is what makes the link open.
    link.nextOpen = OpenResult{PortFailure::NotFound, ""};
    form.control<QPushButton>(Control::PortButton)->click();
    EXPECT_EQ(text(Control::PortLine), "串口不存在");
    // The caption stays at "open", unlike after a successful opening, so the next click tries
    // again.
    EXPECT_EQ(form.control<QPushButton>(Control::PortButton)->text(), "打开串口");
}

TEST_F(Form1Test, TheCloseBoxRunsTheExitOnce) {
    form.control<QPushButton>(Control::KeepRecord)->click();
    // Makes the later check meaningful: the record is there before the close, so its absence
    // afterwards is the work of the exit.
    ASSERT_TRUE(fs::exists(root.record()));
    form.close();
    // Month and day have no leading zero, while the minute does: 14:05 becomes 14.05, with a dot
    // in place of the colon.
    const fs::path archive = root.path() / fs::u8path("罗盘数据记录 2009-5-12 14.05.txt");
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(root.record()));
    EXPECT_TRUE(console.exited());

    // platform::pathFromUtf8("结束") after that does nothing more.
    fs::remove(archive);
    // Closing only hid the window, which the fixture still owns, so its button can be clicked.
    // With the archive removed first, a second exit that wrote it again would show.
    form.control<QPushButton>(Control::ExitButton)->click();
    EXPECT_FALSE(fs::exists(archive));
}

// The counterpart of the test above: with no click on KeepRecord the record is dropped, and here
// the button closes the window instead of the window's closing running the exit.
TEST_F(Form1Test, TheEndButtonDeletesAnUnkeptRecordAndClosesTheWindow) {
    form.control<QPushButton>(Control::ExitButton)->click();
    EXPECT_FALSE(fs::exists(root.record()));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(console.exited());
}

} // namespace
} // namespace compass
