/*
 * Checks the window in its plain mode, from the look of its controls to the bytes it sends and the
 * files it leaves. Layout tests compare the widgets with the rows of form1Controls(); the others
 * feed frames into the fake link or click buttons and read what the link recorded. The effect of a
 * click is checked right after it, while fed frames and the banner's movement need pumpEvents() to
 * run the event loop. Tests that exchange data force the link open before the first frame or
 * click.
 */
#include "compass25/command_buttons.h"
#include "compass25/window/console25_layout.h"
#include "console25_window_fixture.h"
#include "console_common/widgets/banner_label.h"
#include "platform/utf8_path.h"
#include "telemetry_frames.h"
#include "test_folder.h"
#include "view_buttons.h"
#include "window_helpers.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

// Readable rectangles in failure messages.
void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace compass::testing {

using namespace compass::compass25;
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Layout units to the nearest pixel.
int px(int units) {
    // Fifteen units make one pixel, and lround takes a half away from zero: 100 units are 6.67
    // pixels and give 7.
    return static_cast<int>(std::lround(units / 15.0));
}

// The loop compares the window with the same table that describes it, so a wrong row could agree
// with itself. The values spelled out after the loop are there to catch that.
TEST_F(Form1Test, EveryControlAtItsPlaceWithItsStateAndText) {
    Console25Window& w = open();
    EXPECT_EQ(w.objectName(), "Form1");
    // The design's 736 x 578, grown by the health strip below it.
    const QWidget* strip = w.findChild<QWidget*>("HealthStrip");
    // Stops the test here, because the next lines read through the pointer.
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(), QRect(0, 578, 736, strip->height()));
    EXPECT_GT(strip->height(), 0);
    EXPECT_EQ(w.size(), QSize(736, 578 + strip->height()));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());

    for (const FormControl& c : form1Controls()) {
        auto* widget = w.control(c);
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->objectName().toStdString(), c.name);
        EXPECT_EQ(widget->geometry(), QRect(px(c.left), px(c.top), px(c.width), px(c.height)))
            << c.name;
        // Where a control has an entry among the command buttons, that entry decides its
        // visibility, caption and tooltip, and the layout row gives only its place. Controls
        // without a handle or an entry go by the row alone.
        const CommandButton* command = c.handle ? findCommandButton(*c.handle) : nullptr;
        EXPECT_EQ(widget->isVisible(), command ? command->visible : c.visible) << c.name;
        if (command) {
            auto* button = qobject_cast<QPushButton*>(widget);
            ASSERT_NE(button, nullptr) << c.name;
            EXPECT_EQ(button->text().toStdString(), command->caption);
            // The factory controls (the small squares among them) show their
            // captions as tooltips when they have none of their own.
            EXPECT_EQ(button->toolTip().toStdString(),
                      isFactoryControl(c) && command->tooltip.empty() ? command->caption
                                                                      : command->tooltip);
        }
    }
    for (const char* name :
         {"Picture1", "Text1", "Label17", "Label18", "Label19", "Label20", "Label120"}) {
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
    }

    // A few as designed, spelled out.
    QPushButton* hardStart = buttonByText(w, "开始硬磁标定");
    ASSERT_NE(hardStart, nullptr);
    EXPECT_EQ(hardStart->objectName(), "Command24");
    EXPECT_EQ(hardStart->geometry(), QRect(525, 432, 88, 33));
    EXPECT_EQ(hardStart->palette().color(QPalette::Button), QColor(255, 255, 192));
    QPushButton* exit = buttonByText(w, "结  束");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->palette().color(QPalette::Button), QColor(255, 0, 0));
    EXPECT_EQ(buttonByText(w, "连续输出")->palette().color(QPalette::Button),
              QColor(128, 255, 128));
    EXPECT_EQ(buttonByText(w, "速度3")->toolTip(), QString::fromUtf8("设置罗盘的数据输出速率"));
    EXPECT_FALSE(w.control(Control::DisableFactoryCal)->isEnabled());
    EXPECT_FALSE(w.control(Control::SoftIronStart)->isVisible());
    // hidden by the start-up step
    EXPECT_FALSE(w.control(Control::SoftIronFigures)->isVisible());
    EXPECT_FALSE(w.control(Control::UploadCompensation)->isVisible());
    EXPECT_EQ(w.control<QLabel>(Control::AddressLine)->text(), "当前地址");
    EXPECT_EQ(w.findChild<QLabel*>("Label120")->toolTip(), "QM7140");
    EXPECT_EQ(w.control<QLineEdit>(Control::PortNumber)->text(), "1");
    EXPECT_EQ(w.control<QLineEdit>(Control::AddressBox)->text(), "1");
    auto* combo = w.control<QComboBox>(Control::BaudList);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "9600");
    EXPECT_EQ(combo->count(), 6);
}

// QFontInfo tells which font was really found, not which one was asked for. A machine without the
// face fails here even though the widgets name the right one.
TEST_F(Form1Test, ChineseTextsUseTheStandInFaces) {
    Console25Window& w = open();
    for (const char* name : {"Label9", "Label1", "Label17", "Label120"}) {
        auto* widget = w.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(QFontInfo(widget->font()).family(), "AR PL UMing CN") << name;
    }
    EXPECT_EQ(QFontInfo(buttonByText(w, "速度1")->font()).family(), "AR PL UMing CN");
    EXPECT_EQ(QFontInfo(w.control(Control::HeadingCaption)->font()).pixelSize(), 19);
}

// Its tick moves the banner by itself: nothing else changes, so the rest of
// the window is not drawn for it.
TEST_F(Form1Test, TheBannerCreepsOnItsTick) {
    Console25Window& w = open();
    const auto* banner = w.findChild<BannerLabel*>("Label120");
    ASSERT_NE(banner, nullptr);
    const int start = banner->textLeft();
    const std::uint64_t revision = console->revision();
    // Two times px(100) is 14 pixels, so the text has to travel a visible way to the right and not
    // just be laid out anew once.
    ASSERT_TRUE(pumpEvents([&] { return banner->textLeft() >= start + 2 * px(100); }));
    // The revision read before the wait must still stand, which shows that the movement did not
    // pass through the console's state.
    EXPECT_EQ(console->revision(), revision);
}

TEST_F(Form1Test, ReadsOfTheLineReachTheLabels) {
    Console25Window& w = open();
    link.forceOpen(true);
    // The raw figures are scaled on their way to the labels: a tilt of 1000 thousandths of a
    // radian is 57.296 degrees, and a heading of 4530 hundredths of a degree is 45.3, which lies
    // in the north-east.
    link.feed(Frame().address(5).tilts(1000, -1).heading(4530).temperature(25).bytes());
    const auto text = [&w](Control label) { return w.control<QLabel>(label)->text(); };
    // Waits for one label only. The others below belong to the same frame and are read without a
    // further wait.
    ASSERT_TRUE(pumpEvents([&] { return text(Control::Temperature) == "25"; }, 2000ms));
    EXPECT_EQ(text(Control::TiltX), "57.296");
    EXPECT_EQ(text(Control::HeadingLine), "东北: 45.3");
    EXPECT_EQ(w.findChild<QLineEdit*>("Text1")->text(), "45.3");
    EXPECT_EQ(text(Control::AddressLine), "当前地址: 5");
    EXPECT_NE(w.control(Control::ActivityLamp)->palette().color(QPalette::Window),
              QColor(255, 0, 0));
}

TEST_F(Form1Test, ClicksGoToTheConsole) {
    Console25Window& w = open();
    link.forceOpen(true);
    buttonByText(w, "开始硬磁标定")->click();
    ASSERT_EQ(link.written.size(), 1u);
    // The third byte counts itself and all that follow it, here 4. The last byte is the XOR of
    // those between the AA pair and itself: 04 ^ 01 ^ D0 = D5.
    EXPECT_EQ(link.written[0], (ByteBuffer{0xAA, 0xAA, 0x04, 0x01, 0xD0, 0xD5}));
    EXPECT_EQ(w.control<QLabel>(Control::CalibrationLine)->text(), "硬磁数据采集.....");

    w.control<QLineEdit>(Control::AddressBox)->setText("2");
    buttonByText(w, "写地址")->click();
    // One data byte more than above, so the length is 5. The address 2 typed into the box stands
    // before the check byte, 05 ^ 01 ^ FF ^ 02 = F9.
    EXPECT_EQ(link.written.back(), (ByteBuffer{0xAA, 0xAA, 0x05, 0x01, 0xFF, 0x02, 0xF9}));

    auto* combo = w.control<QComboBox>(Control::BaudList);
    // Typing into the box is enough to change the line; no button has to be pressed.
    combo->setEditText("19200");
    EXPECT_EQ(formatLineSettings(link.settings()), "19200,N,8,1");
    // Somebody typing 9600 passes through 960 on the way. Such a value must leave the line at its
    // last good rate.
    combo->setEditText("960");
    EXPECT_EQ(formatLineSettings(link.settings()), "19200,N,8,1");
}

TEST_F(Form1Test, IconBaudListAndKeys) {
    Console25Window& w = open();
    EXPECT_FALSE(w.windowIcon().pixmap(32, 32).isNull());
    // Counted from 0, so 9600 is the fourth of the six entries.
    EXPECT_EQ(w.control<QComboBox>(Control::BaudList)->currentIndex(), 3)
        << "the list opens on 9600";

    // Row by row, left to right.
    EXPECT_EQ(tabStops(*w.control(Control::AddressBox), 8),
              (std::vector<std::string>{"Text3", "Command21", "Command1", "Command15", "Command18",
                                        "Command110", "Command2", "Command16"}));
    link.forceOpen(true);
    // Enter on the focused button must send the same bytes as a mouse click does in the test
    // above.
    pressEnter(*buttonByText(w, "开始硬磁标定"));
    ASSERT_EQ(link.written.size(), 1u);
    EXPECT_EQ(link.written[0], (ByteBuffer{0xAA, 0xAA, 0x04, 0x01, 0xD0, 0xD5}));
}

// The views' buttons at the strip's right end come after every designed
// control in the Tab order, and each opens and closes its view.
TEST_F(Form1Test, ViewButtonsFollowTheDesignedControlsAndOpenTheirViews) {
    Console25Window& w = open();
    // Asks for 200 stops instead of 8, so that the walk gets past the designed controls and
    // reaches the strip's buttons.
    testing::expectViewButtons(w, tabStops(*w.control(Control::AddressBox), 200),
                               testing::kViewButtons, [&](std::size_t view, bool open) {
                                   // The view at index 0 is the calibration view, whose state the
                                   // console keeps as well, so the two are compared. For the other
                                   // indices this callback adds no check.
                                   if (view == 0) {
                                       EXPECT_EQ(console->calibrationView().open(), open);
                                   }
                               });
    EXPECT_TRUE(link.written.empty()) << "a view's button sends nothing";
}

TEST_F(Form1Test, PortButtonShowsTheFailureAndTheLamp) {
    Console25Window& w = open();
    // The answer has to be in place before the click, because the click itself tries to open the
    // port.
    link.nextOpen = OpenResult{PortFailure::NotFound, ""};
    w.control<QLineEdit>(Control::PortNumber)->setText("7");
    buttonByText(w, "打开串口")->click();
    ASSERT_FALSE(link.openedNumbers.empty());
    EXPECT_EQ(link.openedNumbers.back(), 7);
    const auto portLine = [&w] { return w.control<QLabel>(Control::PortLine)->text(); };
    EXPECT_EQ(portLine(), "串口不存在");
    EXPECT_EQ(w.control(Control::PortLamp)->accessibleDescription(), "off");

    link.nextOpen = OpenResult{};
    // Finding the button by its old caption also shows that the failed attempt did not turn it
    // into the closing button.
    buttonByText(w, "打开串口")->click();
    EXPECT_EQ(w.control<QPushButton>(Control::PortButton)->text().toStdString(), "关闭串口");
    EXPECT_EQ(portLine(), "");
    // The port is open but no frame has arrived yet. Compare the test of the readouts, where the
    // lamp is no longer red after a frame.
    EXPECT_EQ(w.control(Control::PortLamp)->accessibleDescription(), "red");
}

TEST_F(Form1Test, ExitButtonRunsTheExitSequence) {
    Console25Window& w = open();
    bool finished = false;
    // Connected before the click, since the whole exit sequence runs inside it and the signal
    // would otherwise be missed.
    QObject::connect(&w, &Console25Window::exitFinished, [&](const ExitReport& report) {
        finished = true;
        EXPECT_TRUE(report.archive.ok());
    });
    // Creates the data record, without which there would be no file for the exit to archive.
    buttonByText(w, "开始保存数据")->click();
    buttonByText(w, "结  束")->click();
    EXPECT_TRUE(finished);
    EXPECT_EQ(readBytes(root / platform::pathFromUtf8("出厂记录.txt")), "\r\n");
    // The archive name comes from the fixture's clock, with month and day unpadded: 2012-5-3
    // 14.07. The working name must be gone afterwards, so the record was moved and not copied.
    EXPECT_TRUE(fs::exists(root / platform::pathFromUtf8("罗盘数据记录 2012-5-3 14.07.txt")));
    EXPECT_FALSE(fs::exists(root / platform::pathFromUtf8("罗盘数据记录.txt")));
}

TEST_F(Form1Test, CloseBoxEndsWithoutTheExitSequence) {
    Console25Window& w = open();
    bool finished = false;
    QObject::connect(&w, &Console25Window::exitFinished, [&] { finished = true; });
    // With a data record in place, its working name at the end proves that closing did not archive
    // it.
    buttonByText(w, "开始保存数据")->click();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(finished);
    EXPECT_FALSE(fs::exists(root / platform::pathFromUtf8("出厂记录.txt")));
    EXPECT_TRUE(fs::exists(root / platform::pathFromUtf8("罗盘数据记录.txt")));
}

} // namespace
} // namespace compass::testing
