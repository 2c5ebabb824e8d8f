// What a console shows when it cannot start.

#include "console_common/widgets/program_start.h"

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace compass {
namespace {

// Every character of a message shows: an underscore on the last line of the
// text is drawn, not cut off with the line's descent.
TEST(CriticalMessageBox, ShowsAnUnderscoreOnTheLastLine) {
    const auto drawn = [](const QString& text) {
        const auto box = criticalMessageBox(QStringLiteral("compass25"), text);
        box->show();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        EXPECT_NE(label, nullptr);
        return label ? label->grab().toImage() : QImage();
    };
    // The same text, once with the underscore and once with a space in its
    // place: the two must not draw alike.
    const QString ending = QStringLiteral("请用环境变量 COMPASS_ROOT");
    EXPECT_NE(drawn(ending), drawn(QString(ending).replace(QLatin1Char('_'), QLatin1Char(' '))));
    const QString wrapped = QString::fromUtf8(
        "文件夹 /home/bench/compass 已由 compass20 (pid 4242) "
        "使用，同一文件夹同时只能运行一个罗盘程序。\n\n要同时运行另一个，请用环境变量"
        " COMPASS_ROOT");
    EXPECT_NE(drawn(wrapped), drawn(QString(wrapped).replace(QLatin1Char('_'), QLatin1Char(' '))));
}

TEST(FolderHeldMessageBox, NamesTheFolderTheHolderAndCompassRoot) {
    const ProgramDescription program{"compass25", "", true};
    const auto box = folderHeldMessageBox(program, QStringLiteral("/home/bench/compass_1"),
                                          QStringLiteral("compass20 (pid 4242)"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("compass25"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    for (const char* part : {"/home/bench/compass_1", "compass20 (pid 4242)", "COMPASS_ROOT"}) {
        EXPECT_TRUE(box->text().contains(QString::fromUtf8(part))) << part;
    }
}

} // namespace
} // namespace compass
