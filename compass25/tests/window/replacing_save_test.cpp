// The views' saves ask before they replace a file that exists, in Qt's own
// Chinese, whole and read by what it says: declined, the old file stays byte
// for byte; accepted, the new one takes its place. A save that fails says why
// in the view. The designed saves ask nothing (factory_window_test).
#include "console25_window_fixture.h"
#include "console_common/widgets/qt_file_dialogs.h"
#include "file_dialog_answer.h"
#include "text_fit.h"
#include "window_helpers.h"

#include <QAccessible>
#include <QLabel>
#include <QScreen>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace compass::testing {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "一个早先导出的文件\r\n";

struct ViewSave {
    const char* name;
    const char* button; // object name, or the caption in the traffic view
    const char* title;  // of the dialog
    const char* file;
    const char* savedNote;
    const char* failedNote;
    bool (*written)(const std::string& bytes);
};

const ViewSave kViewSaves[] = {
    {"TrendPicture", "TrendSavePicture", "保存图片", "罗盘曲线 2026-12-31 17.43.14.png",
     "已保存: ", "未能保存: ", [](const std::string& b) { return b.starts_with("\x89PNG"); }},
    {"TrendData", "TrendExportData", "导出数据", "罗盘曲线 2026-12-31 17.43.14.csv", "已保存: ",
     "未能保存: ", [](const std::string& b) { return b.starts_with("time,seq,status,"); }},
    {"TrafficLines", "保存", "保存数据", "罗盘数据视图 2026-12-31 17.43.14.txt",
     "已保存: ", "保存失败: ",
     [](const std::string& b) { return b.find("发送      77 04\r\n") != std::string::npos; }},
};

// Named in the test's name by its row.
void PrintTo(const ViewSave& save, std::ostream* out) {
    *out << save.name;
}

class ViewSaveTest : public Form1Test, public ::testing::WithParamInterface<ViewSave> {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        open();
        dialogs.setParent(form.get());
        form->setFileDialogs(dialogs); // as the program does
        form->lineViews().trafficLog().sent(SentCommand{ByteBuffer{0x77, 0x04}, LineClock::now()});
    }
    bool inTraffic() const { return std::string_view(GetParam().button) == "保存"; }
    void save() {
        if (inTraffic()) {
            buttonByText(form->lineViews().trafficWindow(), GetParam().button)->click();
        } else {
            form->trendWindow().findChild<QPushButton*>(GetParam().button)->click();
        }
    }
    QString note() {
        if (inTraffic()) {
            return form->lineViews().trafficWindow().status()->text();
        }
        return form->trendWindow().findChild<QLabel*>("TrendSaved")->text();
    }

    QtFileDialogs dialogs{root};
};

// The question's texts are whole where they are drawn and a screen reader
// hears them as shown.
void expectWholeAndHeard(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    const QRect room = label->contentsRect();
    const int flags =
        static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    EXPECT_TRUE(room.contains(label->fontMetrics().boundingRect(room, flags, label->text())))
        << label->text().toStdString() << " is cut";
    if (const QScreen* screen = box.screen()) {
        EXPECT_TRUE(screen->availableGeometry().contains(box.frameGeometry()));
    }
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->text(QAccessible::Name), label->text());
    for (const QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No}) {
        auto* button = qobject_cast<QPushButton*>(box.button(which));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(cutCaption(*button), "");
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(named, nullptr);
        // "是(&Y)" is read "是(Y)", its key with it.
        EXPECT_EQ(named->text(QAccessible::Name), QString(button->text()).remove('&'));
    }
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "是(&Y)");
    EXPECT_EQ(box.button(QMessageBox::No)->text(), "否(&N)");
}

TEST_P(ViewSaveTest, AsksBeforeItReplacesAFile) {
    const fs::path file = folder.write(GetParam().file, kOld);
    const QString asked = QString::fromUtf8(GetParam().file) + " 已存在。\n您想要替换它吗？";

    DialogAnswer declined;
    declined.replace = false;
    declined.lookAtQuestion = expectWholeAndHeard;
    declined.answerWith(QString::fromStdString(file.string()));
    save();
    ASSERT_TRUE(declined.seen);
    EXPECT_EQ(declined.title.toStdString(), GetParam().title);
    EXPECT_EQ(declined.question, asked);
    EXPECT_EQ(readBytes(file), kOld) << "declined, the old file stays";
    EXPECT_FALSE(note().contains(QString::fromUtf8(GetParam().savedNote))) << note().toStdString();

    DialogAnswer accepted;
    accepted.answerWith(QString::fromStdString(file.string()));
    save();
    ASSERT_TRUE(accepted.seen);
    EXPECT_EQ(accepted.question, asked);
    EXPECT_TRUE(GetParam().written(readBytes(file))) << readBytes(file).substr(0, 40);
    EXPECT_TRUE(note().contains(QString::fromUtf8(GetParam().savedNote))) << note().toStdString();

    // A new name is not asked about.
    DialogAnswer fresh;
    fresh.answerWith(QString::fromStdString((root / "新的").string()) + file.extension().c_str());
    save();
    ASSERT_TRUE(fresh.seen);
    EXPECT_TRUE(fresh.question.isEmpty()) << fresh.question.toStdString();
}

// A folder that is not there: the view says it did not save, and why.
TEST_P(ViewSaveTest, ASaveThatFailsSaysWhy) {
    const fs::path file = root / "不在" / GetParam().file;
    DialogAnswer answer;
    answer.answerWith(QString::fromStdString(file.string()));
    save();
    ASSERT_TRUE(answer.seen);
    EXPECT_TRUE(answer.question.isEmpty());
    EXPECT_TRUE(note().contains(QString::fromUtf8(GetParam().failedNote) + "文件无法写入：" +
                                QString::fromStdString(file.string()) + "（"))
        << note().toStdString();
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

INSTANTIATE_TEST_SUITE_P(Views, ViewSaveTest, ::testing::ValuesIn(kViewSaves),
                         [](const auto& save) { return std::string(save.param.name); });

} // namespace
} // namespace compass::testing
