// The real window against the simulated module of the older protocol on a
// pseudo-terminal: port button, frames into the window and the data-record
// file, command bytes out, keep and close.

#include "../drive_c_folder.h"
#include "console_common/text_file.h"
#include "form1.h"
#include "link/serial_port.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass {
namespace {

namespace fs = std::filesystem;

const LocalDateTime kStart{2012, 5, 3, 9, 5, 0};

bool waitFor(const std::function<bool()>& done, int limitMs = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The simulator on its own pseudo-terminal, linked as com7 in a folder of the test.
class Simulator {
public:
    explicit Simulator(const fs::path& portsFolder) : link_(portsFolder / "com7") {
        process_.setProgram(QString::fromUtf8(COMPASS_SIM_PATH));
        process_.setArguments({"--protocol", "20", "--port", "7", "--fps", "20", "--ports-folder",
                               QString::fromStdString(portsFolder.string())});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    ~Simulator() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool ready() {
        return waitFor([&] {
                   std::error_code ignored;
                   return fs::exists(link_, ignored) || process_.state() == QProcess::NotRunning;
               }) &&
               process_.state() == QProcess::Running;
    }
    // Every report line the simulator has printed so far.
    const std::vector<std::string>& reports() {
        output_ += process_.readAllStandardOutput().toStdString();
        std::size_t end;
        while ((end = output_.find('\n')) != std::string::npos) {
            reports_.push_back(output_.substr(0, end));
            output_.erase(0, end + 1);
        }
        return reports_;
    }
    // Whether a report line begins with `start`, such as "A2 | ok SingleOutput".
    bool reported(const std::string& start) {
        for (const std::string& line : reports()) {
            if (line.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }

private:
    fs::path link_;
    QProcess process_;
    std::string output_;
    std::vector<std::string> reports_;
};

std::vector<std::string> lines(const fs::path& file) {
    return readLines(file).value_or(std::vector<std::string>{});
}

TEST(Compass20EndToEnd, LiveFramesLogLinesCommandsKeepAndClose) {
    if (std::string(COMPASS_SIM_PATH).empty()) {
        GTEST_SKIP() << "compass-sim is not part of this build";
    }
    testing::DriveCFolder root;
    testing::TestFolder ports;
    Simulator sim(ports.path());
    ASSERT_TRUE(sim.ready());

    SerialPort port{PortResolver(ports.path())};
    Form1 form(port, root.folders());
    form.start(kStart);
    form.show();
    const auto child = [&](const char* name) {
        QWidget* w = form.findChild<QWidget*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    };
    const auto text = [&](const char* label) {
        return static_cast<QLabel*>(child(label))->text().toStdString();
    };
    auto* portButton = static_cast<QPushButton*>(child("Command25"));
    const fs::path record = root.record();

    static_cast<QLineEdit*>(child("Text2"))->setText("7");
    portButton->click();
    ASSERT_EQ(portButton->text().toStdString(), "关闭串口") << text("Label22");

    // Numbered lines grow.
    ASSERT_TRUE(waitFor([&] { return lines(record).size() >= 5; }));
    const std::vector<std::string> first = lines(record);
    for (std::size_t i = 0; i < first.size(); ++i) {
        std::string counter = std::to_string(i + 1);
        counter.resize(6, ' ');
        EXPECT_EQ(first[i].substr(0, 8), counter + "  ") << i;
    }

    // 单次输出: one more frame, then the stream stops; the last line reads as
    // the window shows that frame.
    static_cast<QPushButton*>(child("Command110"))->click();
    ASSERT_TRUE(waitFor([&] { return sim.reported("A2 | ok SingleOutput"); }));
    std::size_t settled = 0;
    ASSERT_TRUE(waitFor([&] {
        const std::size_t now = lines(record).size();
        if (now != settled) {
            settled = now;
            QElapsedTimer quiet;
            quiet.start();
            while (quiet.elapsed() < 300) {
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            return false;
        }
        return true;
    }));
    const std::vector<std::string> written = lines(record);
    const std::string heading = static_cast<QLineEdit*>(child("Text1"))->text().toStdString();
    const std::string headingLine = text("Label1");
    ASSERT_GE(headingLine.size(), heading.size());
    const std::string sector = headingLine.substr(0, headingLine.size() - heading.size());
    std::string counter = std::to_string(written.size());
    counter.resize(6, ' ');
    EXPECT_EQ(written.back(), counter + "  罗盘指向：  " + sector + "  " + heading + "俯仰： " +
                                  text("Label3") + "横滚： " + text("Label2") + "温度：  " +
                                  text("Label4"));
    EXPECT_FALSE(text("Label8").empty());

    // 连续输出: the stream comes back.
    static_cast<QPushButton*>(child("Command111"))->click();
    ASSERT_TRUE(waitFor([&] { return sim.reported("A4 | ok ContinuousOutput"); }));
    EXPECT_EQ(sim.reports().size(), 2u); // nothing else went out
    const std::size_t before = written.size();
    ASSERT_TRUE(waitFor([&] { return lines(record).size() >= before + 3; }));

    static_cast<QPushButton*>(child("Command26"))->click(); // 保存文件
    form.close();
    EXPECT_FALSE(fs::exists(record));
    const fs::path archive = root.path() / fs::u8path("罗盘数据记录 2012-5-3 09.05.txt");
    ASSERT_TRUE(fs::exists(archive));
    const std::vector<std::string> kept = lines(archive);
    EXPECT_GE(kept.size(), before + 3);
    EXPECT_FALSE(port.isOpen());
}

} // namespace
} // namespace compass
