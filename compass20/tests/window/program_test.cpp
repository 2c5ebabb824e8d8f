// The program itself, as a desktop runs it and ends it.

#include "console_common/data_record_file.h"
#include "test_folder.h"
#include "window_helpers.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace compass {
namespace {

using namespace std::chrono_literals;

namespace fs = std::filesystem;

// Owns one run of the real executable, set up through its environment. The offscreen platform lets
// it run without a display, and forwarded channels put its messages into the test's own output.
class Program {
public:
    explicit Program(const QString& root) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("COMPASS_ROOT", root);
        environment.insert("COMPASS_PORTS", root + "/ports");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(COMPASS20_PATH, {});
    }
    // A failed ASSERT leaves the test early, so a program still running is killed here and not
    // left behind.
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

// The system shuts the window with a signal; the exit runs as for the close box.
TEST(Compass20Program, AnEndSignalRunsTheExit) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        testing::TestFolder root;
        const fs::path record = root.path() / fs::u8path(DataRecordFile::kFileName);
        Program program(QString::fromStdString(root.path().string()));
        ASSERT_TRUE(program.process().waitForStarted(10000));
        // The record file shows that start-up has got far enough. A signal sent before the program
        // blocks it would kill the process by default and fail the test.
        ASSERT_TRUE(testing::pumpEvents([&] { return fs::exists(record); }, 15000ms));

        ASSERT_EQ(::kill(static_cast<pid_t>(program.process().processId()), signal), 0);
        ASSERT_TRUE(program.process().waitForFinished(15000));
        // QProcess reports CrashExit for a process that a signal killed, so NormalExit shows that
        // the signal was turned into an ordinary end.
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
        EXPECT_FALSE(fs::exists(record)); // not kept: deleted by the exit
    }
}

} // namespace
} // namespace compass
