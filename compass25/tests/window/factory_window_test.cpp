// Factory mode of the window and the Qt file dialogs of the factory procedure.

#include "compass25/command_buttons.h"
#include "compass25/window/console25_layout.h"
#include "console25_window_fixture.h"
#include "console_common/widgets/controls.h"
#include "console_common/widgets/layout_units.h"
#include "console_common/widgets/qt_file_dialogs.h"
#include "file_dialog_answer.h"
#include "window_helpers.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeView>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace compass::testing {

using namespace compass::compass25;
namespace {

namespace fs = std::filesystem;

// Adds nothing to the plain fixture. The name of its own groups the factory tests, and each still
// chooses its mode through open().
class FactoryWindowTest : public Form1Test {};

// Goes through the whole layout table, so a newly added control is covered without a change to the
// loop. The fixed count at the end notices when a control joins or leaves the factory set.
TEST_F(FactoryWindowTest, FactoryModeShowsEveryHiddenControl) {
    open(true);
    int shownByFactoryMode = 0;
    for (const FormControl& c : form1Controls()) {
        QWidget* widget = form->control(c);
        ASSERT_NE(widget, nullptr) << c.name;
        if (c.handle == Control::SoftIronFigures) {
            EXPECT_FALSE(widget->isVisible()) << "only the soft-iron result shows Label24";
            continue;
        }
        EXPECT_TRUE(widget->isVisible()) << c.name;
        shownByFactoryMode += isFactoryControl(c) ? 1 : 0;
    }
    // Command6 to Command14, KSZD, JSRC, the eight squares, the three range
    // boxes with their three captions.
    EXPECT_EQ(shownByFactoryMode, 9 + 2 + 8 + 6);
    for (const char* caption :
         {"创建文件", "记录数据", "角度补偿", "开始软磁标定", "结束软磁标定", "允许禁止",
          "禁止工厂标定", "X Y 磁场", "Z 磁场", "磁场计算", "停止转动"}) {
        EXPECT_NE(buttonByText(*form, caption), nullptr) << caption;
    }
}

// The designed controls stay at their design places; the factory buttons
// are wide enough for their whole captions, which are their tooltips too
// where the design gives none.
TEST_F(FactoryWindowTest, DesignedControlsStayAndFactoryCaptionsShowWhole) {
    open(true);
    for (const FormControl& c : form1Controls()) {
        QWidget* widget = form->control(c);
        // Factory controls may be moved from their design places to make room for whole captions,
        // and Label24 may move with them. Everything else has to stay to the pixel.
        if (!isFactoryControl(c) && c.handle != Control::SoftIronFigures) {
            EXPECT_EQ(widget->geometry(), layoutRect(c.left, c.top, c.width, c.height)) << c.name;
            continue;
        }
        auto* button = qobject_cast<QPushButton*>(widget);
        // Labels and edit boxes have no button caption to measure.
        if (button == nullptr) {
            continue;
        }
        // Asks the current style how large a button with this text has to be, frame and margins
        // included. The bare width of the text would be too small, and a fixed margin would hold
        // for one style only.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QSize needed = button->style()->sizeFromContents(
            QStyle::CT_PushButton, &option, button->fontMetrics().size(0, button->text()), button);
        EXPECT_GE(button->width(), needed.width()) << c.name;
        // The height is held only to the font's own height, a looser demand than the one on the
        // width.
        EXPECT_GE(button->height(), button->fontMetrics().height()) << c.name;
        EXPECT_FALSE(button->toolTip().isEmpty()) << c.name;
        const CommandButton* command = c.handle ? findCommandButton(*c.handle) : nullptr;
        // The caption is required as the tooltip only if neither the layout row nor the command
        // entry supplies one. A designed tooltip must merely be present.
        if (c.tooltip.empty() && command != nullptr && command->tooltip.empty()) {
            EXPECT_EQ(button->toolTip(), button->text()) << c.name;
        }
    }
}

// The range boxes stand beside the capture buttons, each level with one of
// them, and the capture progress right below them.
TEST_F(FactoryWindowTest, TheRangeBoxesAndTheProgressStandBesideTheCaptureButtons) {
    // Pairs each capture button with the caption and box of one range value. Both must start less
    // than one button's width to the right of it and lie within its height.
    open(true);
    const Control buttons[] = {Control::CreateCaptureFile, Control::RecordCapture,
                               Control::UploadCompensation};
    const Control boxes[][2] = {{Control::RangeStartCaption, Control::RangeStart},
                                {Control::RangeEndCaption, Control::RangeEnd},
                                {Control::RangeStepCaption, Control::RangeStep}};
    for (int row = 0; row < 3; ++row) {
        const QRect button = form->control(buttons[row])->geometry();
        for (const Control handle : boxes[row]) {
            const QWidget* box = form->control(handle);
            const std::string name = box->objectName().toStdString();
            // QRect's right() is the last column inside the rectangle, so a box that touches the
            // button starts one pixel beyond it.
            EXPECT_GE(box->geometry().left(), button.right()) << name;
            EXPECT_LT(box->geometry().left() - button.right(), button.width()) << name;
            EXPECT_GE(box->geometry().top(), button.top()) << name;
            EXPECT_LE(box->geometry().bottom(), button.bottom()) << name;
        }
    }
    QWidget* progress = form->control(Control::CaptureProgress);
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    const QRect last = form->control(Control::UploadCompensation)->geometry();
    // The line starts at the same left edge as the last button, below it and less than one
    // button's height away.
    EXPECT_EQ(progress->x(), last.x());
    EXPECT_GT(progress->y(), last.bottom());
    EXPECT_LT(progress->y() - last.bottom(), last.height());
}

// The number of lines is the range divided by the step, plus one for the starting angle. The boxes
// act as they are typed in, without a button.
TEST_F(FactoryWindowTest, TheProgressFollowsTheRangeBoxes) {
    open(true);
    auto* progress = qobject_cast<QLabel*>(form->control(Control::CaptureProgress));
    ASSERT_NE(progress, nullptr);
    // From -90 to 90 in steps of 5: 180 / 5 + 1 = 37.
    EXPECT_EQ(progress->text(), "已记录 0 / 37 行  下一角度: -90");
    auto* step = form->control<QLineEdit>(Control::RangeStep);
    step->setText("10");
    // Twice the step gives 180 / 10 + 1 = 19 lines.
    EXPECT_EQ(progress->text(), "已记录 0 / 19 行  下一角度: -90");
    form->control<QLineEdit>(Control::RangeStart)->setText("0");
    // Starting at 0 leaves 90 / 10 + 1 = 10 lines, and the next angle follows the new start.
    EXPECT_EQ(progress->text(), "已记录 0 / 10 行  下一角度: 0");
    step->setText("7");
    // 90 / 7 is no whole number, so the last angle would miss the end of the range. The text then
    // gives the reason in place of a total and a next angle.
    EXPECT_EQ(progress->text(), "已记录 0 行  角度范围不是步长的整数倍");
    // The whole text fits its line.
    EXPECT_LE(progress->fontMetrics().horizontalAdvance(
                  QString::fromUtf8("已记录 37 / 1801 行  下一角度: -89.75")),
              progress->width());
}

TEST_F(FactoryWindowTest, ThePlainWindowHasNoProgressLine) {
    open(false);
    // The lookup yields null in this mode: the label is not just hidden, so code that uses it has
    // to check the pointer.
    EXPECT_EQ(form->control(Control::CaptureProgress), nullptr);
}

TEST_F(FactoryWindowTest, ThePlainWindowIsTheDesign) {
    open(false);
    // The design, and the health strip under it.
    const QWidget* strip = control("HealthStrip");
    ASSERT_NE(strip, nullptr);
    // The strip's height is asked for and not assumed, since it is no part of the design's
    // figures.
    EXPECT_EQ(form->size(),
              QSize(unitsToPixels(kForm1Width), unitsToPixels(kForm1Height) + strip->height()));
    EXPECT_EQ(strip->y(), unitsToPixels(kForm1Height));
    for (const FormControl& c : form1Controls()) {
        EXPECT_EQ(form->control(c)->geometry(), layoutRect(c.left, c.top, c.width, c.height))
            << c.name;
    }
}

// Every control that shows, Label24 as the soft-iron result shows it, lies
// inside the window and over no other one. The direction letters sit on the
// dial's rim by design, and the banner creeps over the top edge.
TEST_F(FactoryWindowTest, InFactoryModeNothingCoversAnything) {
    open(true);
    // Shown by force, because it is hidden until a soft-iron result arrives and an overlap with it
    // would otherwise go unnoticed.
    form->control(Control::SoftIronFigures)->show();
    std::vector<QWidget*> shown;
    // Only direct children are compared. Widgets deeper down lie inside their parents by nature,
    // and their geometry counts from the parent's corner, not the window's.
    for (QWidget* w : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isVisible() && w->objectName() != "Label120") {
            shown.push_back(w);
        }
    }
    // Guards the loops below, which would pass without checking anything if the list were empty.
    ASSERT_GT(shown.size(), form1Controls().size());
    // Takes the letter first and the dial second. The order of the children decides which of a
    // pair comes first, so the loop asks both ways round.
    const auto onTheRim = [](const QWidget* a, const QWidget* b) {
        static const QStringList letters{"Label17", "Label18", "Label19", "Label20"};
        return b->objectName() == "Picture1" && letters.contains(a->objectName());
    };
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QWidget* a = shown[i];
        EXPECT_TRUE(form->rect().contains(a->geometry())) << a->objectName().toStdString();
        // Starting behind i compares each pair once and never a widget with itself.
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const QWidget* b = shown[j];
            if (onTheRim(a, b) || onTheRim(b, a)) {
                continue;
            }
            // Rectangles that merely touch do not intersect, so neighbours may stand edge to edge.
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << a->objectName().toStdString() << " and " << b->objectName().toStdString();
        }
    }
    // The window grew downwards only.
    EXPECT_EQ(form->width(), unitsToPixels(kForm1Width));
    EXPECT_GT(form->height(), unitsToPixels(kForm1Height));
}

TEST_F(FactoryWindowTest, TheSmallSquaresShowTheirCaptionsAsTooltips) {
    open(true);
    for (const Control handle :
         {Control::ClearUserCalFlag, Control::FactoryFieldCalStart, Control::RestoreUserCalFlag,
          Control::FactoryFieldCalEnd, Control::ClearSoftIronProjection,
          Control::ManualSoftIronCalStart, Control::ClearTriaxialSoftIron,
          Control::ClearFactorySoftIronCal}) {
        // Names the control in a failure message, which would otherwise not tell which round of
        // the loop it came from.
        SCOPED_TRACE(std::string(controlName(handle)));
        const auto* square = form->control<QPushButton>(handle);
        ASSERT_NE(square, nullptr);
        // The expected text is read from the command table, so a changed caption needs no change
        // here. The next check makes sure that two empty texts do not pass as equal.
        EXPECT_EQ(square->toolTip(), toQString(findCommandButton(handle)->caption));
        EXPECT_FALSE(square->toolTip().isEmpty());
    }
}

TEST_F(FactoryWindowTest, Command9StaysDisabledUntilCommand10) {
    open(true);
    // With the line open, the empty list after the first click can only come from the disabled
    // button and not from a closed port.
    link.forceOpen(true);
    auto* command9 = buttonByText(*form, "禁止工厂标定");
    ASSERT_NE(command9, nullptr);
    EXPECT_FALSE(command9->isEnabled());
    // Qt ignores click() on a disabled button.
    command9->click();
    EXPECT_TRUE(link.written.empty());

    buttonByText(*form, "允许禁止")->click();
    EXPECT_TRUE(command9->isEnabled());
    command9->click();
    // A single entry after both clicks shows that the enabling button sends nothing itself and
    // only frees the other one.
    ASSERT_EQ(link.written.size(), 1u);
    // The check byte again closes the command: 04 ^ 01 ^ EC = E9.
    EXPECT_EQ(link.written[0], (ByteBuffer{0xAA, 0xAA, 0x04, 0x01, 0xEC, 0xE9}));
}

// Choosing an existing file must not raise the usual question about replacing it. The test looks
// at the dialog's option and also at whether any question appeared.
TEST(QtFileDialogsTest, SaveDialogAsksNothingAboutAnExistingFile) {
    const TestFolder folder;
    const fs::path existing = folder.write("capture.txt", "1     X 1 Y 2 \r\n");

    QtFileDialogs dialogs(folder.path());
    DialogAnswer answer;
    answer.answerWith(QString::fromStdString(existing.string()));
    // The filter comes as a description and a pattern with a bar between them. The dialog is to
    // show the description alone, since it names the pattern already.
    const auto chosen = dialogs.chooseSaveFile("QM7160角度标定文件保存为", "文本文件(*.txt)|*.txt");
    ASSERT_TRUE(answer.seen);
    EXPECT_EQ(answer.title, "QM7160角度标定文件保存为");
    EXPECT_EQ(answer.filters, QStringList{"文本文件(*.txt)"});
    EXPECT_EQ(answer.mode, QFileDialog::AcceptSave);
    EXPECT_FALSE(answer.confirmsOverwrite);
    EXPECT_TRUE(answer.question.isEmpty()) << answer.question.toStdString();
    EXPECT_EQ(chosen, existing);
}

TEST(QtFileDialogsTest, OpenDialogAndACancel) {
    const TestFolder folder;
    QtFileDialogs dialogs(folder.path());
    DialogAnswer answer;
    // An empty name stands for cancelling the dialog, which has to come back as no value and not
    // as an empty path.
    answer.answerWith(QString());
    const auto chosen = dialogs.chooseOpenFile("QM7160角度标定文件路径为", "文本文件(*.txt)|*.txt");
    ASSERT_TRUE(answer.seen);
    EXPECT_EQ(answer.title, "QM7160角度标定文件路径为");
    EXPECT_EQ(answer.mode, QFileDialog::AcceptOpen);
    EXPECT_FALSE(chosen.has_value());
}

// Both dialogs open wide enough to show a whole archived record's name, its
// size, type and date, each column whole and all of them without scrolling,
// and name the filter's pattern once.
TEST(QtFileDialogsTest, TheColumnsShowWholeNamesSizesTypesAndDates) {
    const TestFolder folder;
    // A long name and a size of six digits make the columns need room. It is the only file in the
    // folder, which the row count below relies on.
    folder.write("罗盘数据记录 恢复 2026-12-22 16.33 (2).txt", std::string(250000, 'x'));
    QtFileDialogs dialogs(folder.path());
    for (const bool save : {true, false}) {
        DialogAnswer answer;
        // Qt's file model reads the folder in the background, so the list may be empty when the
        // dialog appears. Measuring has to wait until the row is there.
        answer.ready = [](QFileDialog& dialog) {
            const auto* view = dialog.findChild<QTreeView*>("treeView");
            return view != nullptr && view->isVisible() && view->model() != nullptr &&
                   view->model()->rowCount(view->rootIndex()) == 1;
        };
        QStringList shownFilters;
        // Runs while the dialog is open, as its widgets cannot be examined after the call has
        // returned. What is needed later is copied into shownFilters.
        answer.look = [&shownFilters](QFileDialog& dialog) {
            const auto* view = dialog.findChild<QTreeView*>("treeView");
            const QHeaderView* header = view->header();
            const QModelIndex row = view->model()->index(0, 0, view->rootIndex());
            int columns = 0;
            for (int column = 0; column < 4; ++column) {
                const QString shown = row.siblingAtColumn(column).data().toString();
                EXPECT_FALSE(shown.isEmpty()) << column;
                // Only the name column draws an icon beside its text and needs the extra width.
                const int icon = column == 0 ? view->iconSize().width() : 0;
                EXPECT_GE(header->sectionSize(column),
                          view->fontMetrics().horizontalAdvance(shown) + icon)
                    << shown.toStdString();
                columns += header->sectionSize(column);
            }
            // The viewport is the area really visible for rows, without frame or scroll bar. If it
            // is narrower than the four columns together, the list has to scroll sideways.
            EXPECT_GE(view->viewport()->width(), columns) << "every column without scrolling";
            if (const auto* types = dialog.findChild<QComboBox*>("fileTypeCombo")) {
                for (int i = 0; i < types->count(); ++i) {
                    shownFilters << types->itemText(i);
                }
            }
        };
        // Cancels in both rounds, since only the look of the dialog matters. The two hooks above
        // are set before this call.
        answer.answerWith(QString());
        if (save) {
            dialogs.chooseSaveFile("QM7160角度标定文件保存为", "文本文件(*.txt)|*.txt");
        } else {
            dialogs.chooseOpenFile("QM7160角度标定文件路径为", "文本文件(*.txt)|*.txt");
        }
        ASSERT_TRUE(answer.seen) << (save ? "save" : "open");
        // Exactly one entry, and the pattern in it only once.
        EXPECT_EQ(shownFilters, QStringList{"文本文件(*.txt)"});
    }
}

// Qt's file list speaks the window's Chinese whatever the system's language:
// a folder as a folder, a small size in bytes, the type as Debian's MIME
// database names it in Chinese, the date written the Chinese way.
TEST(QtFileDialogsTest, TheListNamesTypesAndDatesInChinese) {
    const TestFolder folder;
    const fs::path file = folder.write("capture.txt", "1     X 1 Y 2 \r\n");
    {
        QFile touched(QString::fromStdString(file.string()));
        // Qt sets a file's time only through an open file, so it is opened first even though
        // nothing is written.
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(QDateTime(QDate(2026, 12, 31), QTime(17, 43, 14)),
                                        QFileDevice::FileModificationTime));
    }
    fs::create_directory(folder.path() / "records");
    QtFileDialogs dialogs(folder.path());
    DialogAnswer answer;
    answer.ready = [](QFileDialog& dialog) {
        const auto* view = dialog.findChild<QTreeView*>("treeView");
        // Waits for both the file and the folder, because the rows may turn up one after the
        // other.
        return view != nullptr && view->model() != nullptr &&
               view->model()->rowCount(view->rootIndex()) == 2;
    };
    QStringList shown;
    answer.look = [&shown](QFileDialog& dialog) {
        const auto* view = dialog.findChild<QTreeView*>("treeView");
        // Folders first.
        for (int row = 0; row < 2; ++row) {
            const QModelIndex name = view->model()->index(row, 0, view->rootIndex());
            for (int column = 0; column < 4; ++column) {
                // Collects the rows one after another, so the text of a cell is at row * 4 +
                // column.
                shown << name.siblingAtColumn(column).data().toString();
            }
        }
    };
    answer.answerWith(QString());
    dialogs.chooseOpenFile("QM7160角度标定文件路径为", "文本文件(*.txt)|*.txt");
    ASSERT_TRUE(answer.seen);
    // Two rows of four columns. The test stops on any other count, because the fixed indices below
    // would reach past the end.
    ASSERT_EQ(shown.size(), 8);
    EXPECT_EQ(shown[0].toStdString(), "records");
    // Column 2 of the first row. The folder's date is left unchecked, since it depends on when the
    // test runs.
    EXPECT_EQ(shown[2].toStdString(), "文件夹");
    EXPECT_EQ(shown[4].toStdString(), "capture.txt");
    // The line written above has 14 characters with its trailing space, and CR and LF make 16.
    EXPECT_EQ(shown[5].toStdString(), "16 字节");
    EXPECT_EQ(shown[6].toStdString(), "纯文本文档");
    // The seconds set above, 14, are not shown.
    EXPECT_EQ(shown[7].toStdString(), "2026/12/31 17:43");
}

// The program never works through its current folder, so neither dialog
// opens there: both open in the drive-C folder, or without one in the home
// folder.
TEST(QtFileDialogsTest, BothDialogsOpenInTheDriveCFolder) {
    const TestFolder driveC;
    // A second folder that neither dialog should open in. If it were the same as the first, a
    // dialog that used the current folder would pass unnoticed.
    const TestFolder current;
    // The current folder belongs to the whole process, so it has to be put back for the tests that
    // follow, even if an assertion leaves early. Declared after current, this object is destroyed
    // first, and the process has left that folder by then.
    struct RestoreCurrent {
        QString folder = QDir::currentPath();
        ~RestoreCurrent() { QDir::setCurrent(folder); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(current.path().string())));
    struct Case {
        std::optional<fs::path> startFolder;
        std::string expected;
    };
    // One case with a start folder and one without, where the home folder is expected.
    for (const Case& c : {Case{driveC.path(), driveC.path().string()},
                          Case{std::nullopt, QDir::homePath().toStdString()}}) {
        QtFileDialogs dialogs(c.startFolder);
        // Both dialogs are cancelled. The answer notes the folder each one showed before it
        // closed.
        DialogAnswer save;
        save.answerWith(QString());
        dialogs.chooseSaveFile("QM7160角度标定文件保存为", "文本文件(*.txt)|*.txt");
        DialogAnswer open;
        open.answerWith(QString());
        dialogs.chooseOpenFile("QM7160角度标定文件路径为", "文本文件(*.txt)|*.txt");
        ASSERT_TRUE(save.seen && open.seen);
        EXPECT_EQ(save.folder.toStdString(), c.expected);
        EXPECT_EQ(open.folder.toStdString(), c.expected);
    }
}

} // namespace
} // namespace compass::testing
