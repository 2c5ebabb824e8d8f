// The traffic view and the device list of compass25's window, against
// compass-sim over a pseudo-terminal.
#include "compass25/window/console25_window.h"
#include "console_common/widgets/qt_file_dialogs.h"
#include "file_dialog_answer.h"
#include "platform/serial/serial_port.h"
#include "scoped_environment.h"
#include "simulator_fixture.h"
#include "traffic_view/traffic_texts.h"
#include "window_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QShortcut>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <set>

namespace compass::testing {

using namespace compass::compass25;
namespace {

using namespace std::chrono_literals;

// Drives the real window over a real serial port whose far end is the simulator's pseudo-terminal,
// so bytes pass through port, console and traffic log before the views draw them. A test starts
// the simulator, calls window() to build everything, then openPort(); the other helpers
// dereference the form and need window() first. The views draw on their own schedule, so tests
// pump events until the rows catch up with the log.
class LineViews25 : public WithSimulator {
protected:
    Console25Window& window() {
        // Must be in place before the window is built: the port gets the folder through its
        // resolver, but the device list finds it through this variable.
        setting = std::make_unique<ScopedEnvironment>("COMPASS_PORTS", portsFolder().string());
        port = std::make_unique<SerialPort>(PortResolver(portsFolder()));
        console = std::make_unique<Console25>(*port, driveC(),
                                              [] { return LocalDateTime{2012, 5, 3, 14, 7, 9}; });
        form = std::make_unique<Console25Window>(*console);
        form->start();
        form->show();
        return *form;
    }
    void openPort() {
        buttonByText(*form, "打开串口")->click();
        // The same button opens and closes, so its caption tells whether the open succeeded. A
        // failed ASSERT leaves only this helper, hence the ASSERT_NO_FATAL_FAILURE around its
        // calls.
        ASSERT_EQ(form->control<QPushButton>(Control::PortButton)->text().toStdString(), "关闭串口")
            << labelText(*form, Control::PortLine);
    }
    // F4, as the main window's key gives it.
    void pressF4() {
        // Emitting the signal directly works without the window being active or holding the
        // keyboard focus, which a test display may not grant.
        for (QShortcut* key : form->findChildren<QShortcut*>()) {
            if (key->key() == QKeySequence(Qt::Key_F4)) {
                emit key->activated();
                return;
            }
        }
        ADD_FAILURE() << "no F4 in the main window";
    }
    TrafficWindow& traffic() { return form->lineViews().trafficWindow(); }
    QListView& list() { return *traffic().list(); }
    int rows() { return list().model()->rowCount(); }
    std::string row(int i) { return list().model()->index(i, 0).data().toString().toStdString(); }
    std::set<std::string> kindsShown() {
        std::set<std::string> kinds;
        for (int i = 0; i < rows(); ++i) {
            // The kind starts at byte 14: twelve for a time like 14:07:09.123 and two spaces. It
            // ends at the next space, so the padding after a short kind is dropped.
            const std::string line = row(i);
            kinds.insert(line.substr(14, line.find(' ', 14) - 14));
        }
        return kinds;
    }

    // Declaration order matters: members are destroyed in reverse, so the window goes before the
    // console it refers to, and the console before its port.
    std::unique_ptr<ScopedEnvironment> setting; // the device list's ports folder
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<Console25> console;
    std::unique_ptr<Console25Window> form;
};

TEST_F(LineViews25, EveryReadAndEveryCommandWithItsTimeKindAndBytes) {
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--fps", "20"}));
    Console25Window& w = window();
    pressF4();
    ASSERT_TRUE(traffic().isVisible());
    EXPECT_EQ(traffic().windowTitle().toStdString(), "数据视图");
    EXPECT_FALSE(traffic().frameGeometry().intersects(w.frameGeometry()));
    ASSERT_NO_FATAL_FAILURE(openPort());
    ASSERT_TRUE(pumpEvents([&] { return rows() >= 5; }, 10000ms)) << simOutput();
    buttonByText(w, "连续输出")->click();
    // The module's rate changes while it sends: errors among the frames.
    w.control<QComboBox>(Control::BaudList)->setEditText("38400");
    // The two kinds of error are summed because where the rate change cuts the stream decides
    // which of them appears.
    ASSERT_TRUE(pumpEvents(
        [&] { return console->counts().wrongLength + console->counts().checksumError >= 3; },
        10000ms))
        << simOutput();
    const TrafficLog& log = form->lineViews().trafficLog();
    // No events run between the wait and this comparison, so the log and the read counter cannot
    // drift apart. The one extra line is the command from the button's click.
    EXPECT_EQ(log.size(), console->counts().reads + 1) << "every read and the command";
    ASSERT_TRUE(pumpEvents([&] { return rows() == static_cast<int>(log.size()); }, 5000ms))
        << "all of them at the next draw";

    // The kinds are padded to equal width on screen: two Chinese characters and four spaces take
    // the room of four characters.
    const QRegularExpression shape(QStringLiteral(
        "^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  (正确    |长度错误|校验错误|可疑    |发送    )  "
        "[0-9A-F]{2}( [0-9A-F]{2})*$"));
    for (int i = 0; i < rows(); ++i) {
        EXPECT_TRUE(shape.match(QString::fromStdString(row(i))).hasMatch()) << row(i);
    }
    const std::set<std::string> kinds = kindsShown();
    EXPECT_TRUE(kinds.count("正确") == 1 && kinds.count("发送") == 1) << rows();
    EXPECT_TRUE(kinds.count("长度错误") + kinds.count("校验错误") >= 1);
    // A good frame is 25 bytes, and the command the button's 6.
    for (int i = 0; i < rows(); ++i) {
        const std::string line = row(i);
        if (line.find("正确") != std::string::npos) {
            // Bytes are parted by single spaces, so the last double space stands just before them.
            // n bytes take 3n - 1 characters: 74 for a frame of 25, 17 for a command of 6.
            EXPECT_EQ(line.size() - line.rfind("  ") - 2, 25u * 3 - 1) << line;
        }
        if (line.find("发送") != std::string::npos) {
            EXPECT_EQ(line.size() - line.rfind("  ") - 2, 6u * 3 - 1) << line;
        }
    }
    EXPECT_EQ(
        list().model()->index(rows() - 1, 0).data().toString(),
        QString::fromStdString(trafficLineText(log.line(static_cast<std::size_t>(rows()) - 1))))
        << "newest last";

    pressF4();
    EXPECT_FALSE(traffic().isVisible());
}

TEST_F(LineViews25, TheLastTenThousandLinesPauseCopyAndSave) {
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--fps", "50"}));
    Console25Window& w = window();
    QtFileDialogs dialogs(driveC());
    w.setFileDialogs(dialogs);
    TrafficLog& log = form->lineViews().trafficLog();
    // A long session's worth of commands before the frames.
    for (int i = 0; i < 10'000; ++i) {
        // Fills the log to its limit without using the port, so each frame that follows pushes out
        // an old line. At 50 frames a second the simulator alone would need 200 seconds.
        log.sent(SentCommand{ByteBuffer{0x77, 0x04}, LineClock::now()});
    }
    traffic().toggle();
    ASSERT_NO_FATAL_FAILURE(openPort());
    ASSERT_TRUE(pumpEvents(
        [&] { return rows() > 0 && row(rows() - 1).find("正确") != std::string::npos; }, 10000ms))
        << simOutput();

    // Paused: the list holds still while the frames still come. Read from
    // the paused list, which the pause draws at once: between two draws the
    // list still shows lines that newer ones have pushed out of the log.
    QPushButton* pause = buttonByText(traffic(), "暂停");
    // The pointer is kept because the caption changes on the click, and a search for the old text
    // would no longer find the button.
    ASSERT_NE(pause, nullptr);
    pause->click();
    EXPECT_EQ(pause->text().toStdString(), "继续");
    EXPECT_EQ(rows(), 10'000);
    // The oldest line is still one of the prefilled commands, since far fewer than 10,000 reads
    // have come by now.
    EXPECT_EQ(row(0).find("发送"), 14u) << row(0);
    const std::string last = row(rows() - 1);
    const std::uint64_t readsAtPause = console->counts().reads;
    ASSERT_TRUE(pumpEvents([&] { return console->counts().reads >= readsAtPause + 10; }, 10000ms));
    // Two draw intervals give a view that ignored the pause time to show the new lines, so an
    // unchanged last row means something.
    pumpEventsFor(2 * std::chrono::milliseconds(TrafficWindow::kDrawIntervalMs));
    EXPECT_EQ(row(rows() - 1), last);
    EXPECT_TRUE(traffic().status()->text().startsWith(QStringLiteral("已暂停: 10000 行 (新到 ")))
        << traffic().status()->text().toStdString();

    // The last two lines, copied as shown.
    list().selectionModel()->select(list().model()->index(rows() - 2, 0),
                                    QItemSelectionModel::Select);
    // Select without Clear adds to the selection, so both rows are copied, each ended by a plain
    // line feed.
    list().selectionModel()->select(list().model()->index(rows() - 1, 0),
                                    QItemSelectionModel::Select);
    buttonByText(traffic(), "复制")->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              row(rows() - 2) + "\n" + row(rows() - 1) + "\n");

    // Saved through the consoles' file dialog: every line shown, as shown.
    DialogAnswer answer;
    const std::filesystem::path file = driveC() / "数据.txt";
    // Scheduled before the click, because the click returns only once the modal dialog has closed;
    // the timer fires inside the dialog's own event loop. The answer object must live until then,
    // as the timer's callback writes into it.
    answer.answerWith(QString::fromStdString(file.string()));
    buttonByText(traffic(), "保存")->click();
    EXPECT_TRUE(answer.seen);
    EXPECT_EQ(answer.title.toStdString(), "保存数据");
    const std::string saved = readBytes(file);
    // One line feed for each row also shows that no heading is written. The file's last line ends
    // in CR LF, unlike the clipboard's.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 10'000);
    EXPECT_TRUE(saved.ends_with(last + "\r\n"));
    EXPECT_TRUE(traffic().status()->text().endsWith(QStringLiteral("已保存: 数据.txt")))
        << traffic().status()->text().toStdString();

    // Going on: the lines that came meanwhile show, still 10,000.
    pause->click();
    EXPECT_EQ(pause->text().toStdString(), "暂停");
    // Nothing is pumped after the click, so resuming itself has to redraw the list. The count
    // stays at the log's limit while the last row moves on.
    EXPECT_EQ(rows(), 10'000);
    EXPECT_NE(row(rows() - 1), last);
}

TEST_F(LineViews25, TheDeviceListPicksANumberAndFollowsDevices) {
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--fps", "20"}));
    Console25Window& w = window();
    auto* portBox = w.control<QLineEdit>(Control::PortNumber);
    // A number other than the simulator's, so that the later 1 can only come from picking the row.
    portBox->setText("7");
    DeviceListWindow& devices = form->lineViews().deviceListWindow();
    devices.toggle();
    ASSERT_TRUE(devices.isVisible());
    EXPECT_FALSE(devices.frameGeometry().intersects(w.frameGeometry()));
    QTableWidget& table = *devices.table();
    // The simulator's line is com1 in the ports folder; the machine's own
    // devices may come after it.
    ASSERT_GE(table.rowCount(), 1);
    EXPECT_EQ(table.item(0, 0)->text().toStdString(), "1");
    // com1 is a link; the list shows the device it resolves to, with the link's name in brackets.
    const std::string simDevice = std::filesystem::canonical(sim->link()).string();
    EXPECT_EQ(table.item(0, 1)->text().toStdString(), simDevice + " (com1)");
    EXPECT_EQ(table.item(0, 5)->text().toStdString(), "");

    // Enter on the row: its number in the port box, as typed.
    table.setCurrentCell(0, 0);
    table.setFocus();
    pressEnter(table);
    EXPECT_EQ(portBox->text().toStdString(), "1");
    // The console must have the number too, since a change in the box alone would not open the
    // picked port.
    EXPECT_EQ(console->portNumberText(), "1");
    buttonByText(w, "打开串口")->click();
    ASSERT_TRUE(pumpEvents([&] { return console->counts().accepted >= 1; }, 10000ms))
        << simOutput();
    ASSERT_TRUE(
        pumpEvents([&] { return table.item(0, 5)->text() == QStringLiteral("已打开"); }, 5000ms));

    // A second module comes as com2, and goes.
    auto second = std::make_unique<SimulatorProcess>(COMPASS_SIM_PATH, portsFolder(),
                                                     std::vector<std::string>{"--fps", "5"}, 2);
    ASSERT_TRUE(second->ready());
    // Resolved while the second simulator still runs, because canonical() throws for a path that
    // no longer exists and the name is needed after it has gone.
    const std::string secondDevice = std::filesystem::canonical(second->link()).string();
    ASSERT_TRUE(pumpEvents(
        [&] {
            // The row count is tested first: item() returns null for a row that is not there yet.
            return table.rowCount() >= 2 &&
                   table.item(1, 1)->text().toStdString() == secondDevice + " (com2)";
        },
        5000ms));
    EXPECT_EQ(table.item(1, 0)->text().toStdString(), "2");
    second.reset();
    EXPECT_TRUE(pumpEvents(
        [&] {
            // Every row is searched, because one of the machine's own devices may move up into the
            // freed row, so neither row 1 nor the row count would tell that com2 has left.
            for (int r = 0; r < table.rowCount(); ++r) {
                if (table.item(r, 1)->text().toStdString() == secondDevice + " (com2)") {
                    return false;
                }
            }
            return true;
        },
        5000ms));
}

} // namespace
} // namespace compass::testing
