// What a screen reader hears of the window through the accessibility bus:
// the strip's texts in each state, the capture progress by a Chinese name,
// the parts known by their design names keeping them.

#include "../window/console25_window_fixture.h"
#include "../window/file_dialog_answer.h"
#include "atspi_reader.h"
#include "compass25/window/console25_layout.h"
#include "console_core/widgets/health_strip_bar.h"
#include "strip_read_aloud.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <string>

namespace compass::testing {

using namespace compass::compass25;
namespace {

// The window is not started: its clock would draw the console's own strip
// over the states set here.
class ReadAloudTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        form = std::make_unique<Console25Window>(*console, true);
        form->show();
        QString error;
        reader = AtSpiReader::open(error);
        ASSERT_NE(reader, nullptr) << error.toStdString();
    }

    std::unique_ptr<AtSpiReader> reader;
};

TEST_F(ReadAloudTest, TheStripIsReadByWhatItShowsInEveryState) {
    auto* bar = form->findChild<HealthStripBar*>("HealthStrip");
    ASSERT_NE(bar, nullptr);
    for (const std::string& unheard : unheardStripStates(*bar, *reader)) {
        ADD_FAILURE() << unheard;
    }
}

TEST_F(ReadAloudTest, TheCaptureProgressHasAChineseNameAndReadsTheProgress) {
    auto* progress = qobject_cast<QLabel*>(control(kCaptureProgressName));
    ASSERT_NE(progress, nullptr);
    for (const char* step : {"7", "10"}) {
        form->control<QLineEdit>(Control::RangeStep)->setText(step);
        const AtSpiReader::Node program = reader->read();
        const AtSpiReader::Node* heard = program.find(QString::fromUtf8(kCaptureProgressSpoken));
        ASSERT_NE(heard, nullptr) << step;
        EXPECT_EQ(heard->description.toStdString(), progress->text().toStdString()) << step;
        EXPECT_FALSE(progress->text().isEmpty()) << step;
    }
    EXPECT_EQ(progress->text().toStdString(), "已记录 0 / 19 行  下一角度: -90");
    EXPECT_EQ(reader->read().find("CaptureProgress"), nullptr);
}

TEST_F(ReadAloudTest, ThePartsKnownByTheirDesignNamesKeepThem) {
    const AtSpiReader::Node program = reader->read();
    EXPECT_NE(program.find("Text1"), nullptr) << "the dial's heading box";
    EXPECT_NE(program.find("欢迎使用"), nullptr) << "the banner";
    EXPECT_NE(program.find("Shape3"), nullptr) << "the port lamp";
}

// A view's save that would replace a file asks in Chinese, and a screen
// reader hears the question and both answers as shown.
TEST_F(ReadAloudTest, TheQuestionBeforeAReplaceIsHeardAsShown) {
    QtFileDialogs dialogs(root);
    dialogs.setParent(form.get());
    form->setFileDialogs(dialogs);
    const std::filesystem::path file = folder.write("曲线.csv", "time,seq\r\n");
    DialogAnswer answer;
    answer.replace = false;
    std::vector<std::string> unheard;
    answer.lookAtQuestion = [&](QMessageBox& box) {
        const AtSpiReader::Node program = reader->read();
        for (const QString& shown :
             {box.text(), QStringLiteral("是(Y)"), QStringLiteral("否(N)")}) {
            if (program.find(shown) == nullptr) {
                unheard.push_back(shown.toStdString());
            }
        }
    };
    answer.answerWith(QString::fromStdString(file.string()));
    form->trendWindow().exportData();
    ASSERT_TRUE(answer.seen);
    EXPECT_EQ(answer.question.toStdString(), "曲线.csv 已存在。\n您想要替换它吗？");
    EXPECT_TRUE(unheard.empty()) << unheard.front();
    EXPECT_EQ(readBytes(file), "time,seq\r\n");
}

} // namespace
} // namespace compass::testing
