// The factory procedure end to end: the window in factory mode against
// compass-sim over a pseudo-terminal, the files chosen in Qt's own dialogs.

#include "compass25/compensation_upload.h"
#include "compass25/window/console25_window.h"
#include "console_common/number_text.h"
#include "console_common/text_file.h"
#include "console_common/widgets/qt_file_dialogs.h"
#include "file_dialog_answer.h"
#include "platform/serial/serial_port.h"
#include "platform/utf8_path.h"
#include "simulator_fixture.h"
#include "solver/chebyshev_solver.h"
#include "solver/solver_registry.h"
#include "window_helpers.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace compass::testing {

using namespace compass::compass25;
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The start of the simulator's line about a stored upload. The coefficients follow on the same
// line, and where the text is absent no upload was stored.
constexpr std::string_view kStored = "ok AngleCompWrite: 26 coefficients stored:";

// Puts a real serial port, solver registry and upload behind the factory window. The simulator
// answers as address 3, which differs from the window's initial 1, so a test can tell a received
// address from the default.
class FactoryEndToEnd : public WithSimulator {
protected:
    void SetUp() override {
        // A fatal failure inside a called function leaves only that function. The wrapper ends the
        // set-up too, so that nothing below runs without a simulator.
        ASSERT_NO_FATAL_FAILURE(startSimulator({"--fps", "20", "--address", "3"}));
        port = std::make_unique<SerialPort>(PortResolver(portsFolder()));
        // Built from the bottom up: the upload needs the port, the console needs both, and the
        // window needs the console.
        upload = std::make_unique<CompensationUpload>(*port, dialogs, solvers);
        console = std::make_unique<Console25>(
            *port, driveC(), [] { return LocalDateTime{2012, 5, 3, 14, 7, 9}; }, upload.get());
        form = std::make_unique<Console25Window>(*console, true);
        // Possible only now, because the dialogs exist before the window that becomes their
        // parent.
        dialogs.setParent(form.get());
        form->start();
        form->show();
    }

    // A file that is missing or cannot be read counts as 0 lines, so a test may poll it before the
    // first capture has created it.
    std::size_t linesIn(const fs::path& file) const {
        const auto lines = readLines(file);
        return lines ? lines->size() : 0;
    }
    void click(const char* caption) {
        QPushButton* button = buttonByText(*form, caption);
        ASSERT_NE(button, nullptr) << caption;
        // Qt's click() works on a hidden button as well. Without this check a test could pass with
        // a button that no user can reach.
        ASSERT_TRUE(button->isVisible()) << caption;
        button->click();
    }

    // Members are destroyed in reverse, so the window goes first, then the console, then the
    // upload, and last the port, solvers and dialogs that the upload was given.
    QtFileDialogs dialogs{driveC()};
    CompensationSolverRegistry solvers = builtInSolvers();
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<CompensationUpload> upload;
    std::unique_ptr<Console25> console;
    std::unique_ptr<Console25Window> form;
};

// Follows one calibration from the empty file to the report. The coefficients are checked in two
// places, the simulator's output and the report line, both against a separate solve of the same
// capture file.
TEST_F(FactoryEndToEnd, CapturesOverTheDefaultRangeThenUpload) {
    click("打开串口");
    ASSERT_EQ(form->control<QPushButton>(Control::PortButton)->text().toStdString(), "关闭串口")
        << labelText(*form, Control::PortLine);
    // Seeing address 3 means that frames arrive and are decoded. The report line and the picture's
    // name checked below both carry this address.
    ASSERT_TRUE(pumpEvents([&] { return console->deviceAddress() == 3; }, 20000ms));

    // The range boxes show the default range.
    EXPECT_EQ(form->control<QLineEdit>(Control::RangeStart)->text(), "-90");
    EXPECT_EQ(form->control<QLineEdit>(Control::RangeEnd)->text(), "90");
    EXPECT_EQ(form->control<QLineEdit>(Control::RangeStep)->text(), "5");

    const fs::path file = driveC() / platform::pathFromUtf8("QM7160角度标定.txt");
    // The answer is prepared before the click, because the dialog is modal and the click returns
    // only after it has been closed. This holds for each DialogAnswer below.
    DialogAnswer save;
    save.answerWith(QString::fromStdString(file.string()));
    click("创建文件");
    ASSERT_TRUE(save.seen);

    // One capture for every angle from -90 to 90 in steps of 5.
    for (std::size_t k = 1; k <= 37; ++k) {
        click("记录数据");
        // Waits for exactly k lines before the next click, so that every click is matched with one
        // line and none is lost or written twice.
        ASSERT_TRUE(pumpEvents([&] { return linesIn(file) == k; }, 20000ms)) << "capture " << k;
    }
    const auto lines = readLines(file);
    ASSERT_TRUE(lines);
    // Line numbers count from 1 and are padded to six characters, whatever their number of digits.
    EXPECT_TRUE(lines->front().starts_with("1     X ")) << lines->front();
    EXPECT_TRUE(lines->back().starts_with("37    X ")) << lines->back();

    DialogAnswer open;
    open.answerWith(QString::fromStdString(file.string()));
    click("角度补偿");
    ASSERT_TRUE(open.seen);
    ASSERT_TRUE(pumpEvents([&] { return simOutput().find(kStored) != std::string::npos; }, 5000ms))
        << simOutput();

    // What the simulated module stored, against the solver's values of the
    // same file in single precision.
    ChebyshevSolver reference;
    SolverMatrix expected;
    std::string version;
    // Range and step must be those of the captures, or the reference would fit other angles than
    // the upload did.
    ASSERT_TRUE(reference.solve(2, expected, version, file, -90, 90, 5).ok());
    const std::string out = simOutput();
    // Cuts out the rest of the simulator's line, from behind the fixed text up to the line break,
    // so that only the numbers are parsed.
    const std::size_t from = out.find(kStored) + kStored.size();
    std::istringstream stored(out.substr(from, out.find('\n', from) - from));
    for (int i = 0; i < 26; ++i) {
        float value = 0;
        ASSERT_TRUE(stored >> value) << "coefficient " << i << " in: " << out.substr(from);
        // The matrix is read from index 1, so coefficient 0 is at (1, 1) and coefficient 25 at (1,
        // 26). Casting the reference to float gives it the precision of the upload, and the
        // comparison can then be exact.
        EXPECT_EQ(value, static_cast<float>(expected.at(1, i + 1).value())) << "coefficient " << i;
    }
    // The upload is preceded by its own start command, with the check byte 04 ^ 03 ^ D3 = D4.
    EXPECT_NE(out.find("AA AA 04 03 D3 D4 | ok AngleCompStart"), std::string::npos) << out;
    EXPECT_EQ(labelText(*form, Control::PortLine), "精度控件版本号:" + version);
    EXPECT_EQ(console->counts().checksumError, 0u);

    // The upload leaves its line in the report, the coefficients as they
    // went out, with the calibration view's picture beside it.
    const std::string report = readBytes(driveC() / "标定报告.csv");
    // Time and address in the name come from the fixed clock and the simulator, so the whole name
    // is known beforehand.
    const std::string picture = "标定报告/2012-05-03_14-07-09_地址3_角度补偿.png";
    const std::size_t kind = report.find(",3,角度补偿,");
    ASSERT_NE(kind, std::string::npos) << report;
    // Goes back from the match to the line break before it and steps over its two characters. This
    // relies on an earlier line in the report.
    const std::size_t at = report.rfind("\r\n", kind) + 2;
    const std::string line = report.substr(at, report.find("\r\n", at) - at);
    EXPECT_TRUE(line.starts_with("2012-05-03 14:07:09,compass25,")) << line;
    EXPECT_TRUE(line.ends_with("," + picture)) << line;
    // The coefficients are the field before the picture. The search for its opening comma starts
    // one character before the comma that precedes the picture's name, at size - picture - 2, so
    // that it cannot find that comma itself.
    std::istringstream figures(line.substr(line.rfind(",", line.size() - picture.size() - 2) + 1));
    for (int i = 0; i < 26; ++i) {
        float value = 0;
        ASSERT_TRUE(figures >> value) << "coefficient " << i << " in: " << line;
        EXPECT_EQ(value, static_cast<float>(expected.at(1, i + 1).value())) << "coefficient " << i;
    }
    QImage shot;
    // Loading the file proves that it holds a readable image, which its mere existence would not.
    ASSERT_TRUE(
        shot.load(QString::fromStdString((driveC() / platform::pathFromUtf8(picture)).string())));
    EXPECT_FALSE(shot.isNull());
    EXPECT_NE(console->health().notice().find("已写入标定报告"), std::string::npos)
        << console->health().notice();
}

// A capture file that is no file of its own, chosen with "创建文件": the
// capture goes nowhere, says so on Label21, and the window runs on.
enum class Hostile { Fifo, LinkToDevZero, LinkElsewhere, DanglingLink, HardLink };

struct HostileCase {
    const char* name;
    Hostile kind;
};

// Puts an entry of the given kind where the capture file is expected. The file outside must exist
// already, and missing must not, since the cases differ in what their entry leads to.
void makeHostile(Hostile kind, const fs::path& entry, const fs::path& outside,
                 const fs::path& missing) {
    switch (kind) {
    case Hostile::Fifo:
        // Opening a named pipe can wait for a partner at the other end, which would freeze the
        // window.
        ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0);
        break;
    case Hostile::LinkToDevZero:
        // This device never runs out of bytes, so reading it to the end would never finish.
        fs::create_symlink("/dev/zero", entry);
        break;
    case Hostile::LinkElsewhere:
        fs::create_symlink(outside, entry);
        break;
    case Hostile::DanglingLink:
        // Opening this name for writing in the ordinary way would create the file it points to.
        fs::create_symlink(missing, entry);
        break;
    case Hostile::HardLink:
        // A hard link looks like a regular file and is no symbolic link. Only its link count shows
        // that another name shares the contents.
        fs::create_hard_link(outside, entry);
        break;
    }
}

// Adds the prepared entry to the factory set-up, opens the port and waits for frames, so that each
// test starts with a running window and can then tell whether it still runs.
class HostileCaptureFile : public FactoryEndToEnd,
                           public ::testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override {
        FactoryEndToEnd::SetUp();
        // One well-formed capture line. The tests compare these bytes at the end to see whether
        // anything was written through the entry.
        std::ofstream(outside, std::ios::binary) << "1     X 5 Y 6 \r\n";
        // Comes after the file outside has been written, because a hard link can only be made to
        // an existing file.
        ASSERT_NO_FATAL_FAILURE(makeHostile(GetParam().kind, file, outside, missing));
        click("打开串口");
        ASSERT_TRUE(pumpEvents([&] { return console->counts().accepted > 0; }, 5000ms));
    }
    // Five more frames have to be accepted within the time limit. At 20 frames a second that takes
    // about a quarter of a second, and it cannot happen while the event loop is blocked.
    bool framesGoOn() {
        const auto seen = console->counts().accepted;
        return pumpEvents([&] { return console->counts().accepted >= seen + 5; }, 5000ms);
    }
    // Reads the file by its own name, not through the entry under test, so a pipe or an endless
    // device is never opened here.
    std::string outsideBytes() const {
        std::ifstream in(outside, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    const fs::path file = driveC() / platform::pathFromUtf8("QM7160角度标定.txt");
    // A folder of its own: tests run side by side, and one shared file would
    // be rewritten by another's set-up.
    TestFolder elsewhere;
    // Initialised from elsewhere, which therefore has to be declared first.
    const fs::path outside = elsewhere.path() / "outside.txt";
    const fs::path missing = elsewhere.path() / "missing.txt";
};

TEST_P(HostileCaptureFile, CaptureWritesNothingThroughIt) {
    DialogAnswer save;
    save.answerWith(QString::fromStdString(file.string()));
    click("创建文件");
    ASSERT_TRUE(save.seen);
    click("记录数据");
    // The message is the sign that the capture has been tried. Only after it does an unchanged
    // file mean anything.
    ASSERT_TRUE(pumpEvents(
        [&] { return labelText(*form, Control::CalibrationLine) == "记录文件写入失败"; }, 5000ms));
    EXPECT_TRUE(framesGoOn());
    EXPECT_EQ(outsideBytes(), "1     X 5 Y 6 \r\n");
    // Matters for the dangling link, where a write through the entry would have brought this file
    // into being.
    EXPECT_FALSE(fs::exists(missing));
}

// The open dialog of "角度补偿" takes only a name that leads to something, so
// a dangling link never reaches the upload.
class HostileCalibrationFile : public HostileCaptureFile {};

// Expects the same outcome for every kind of entry: no text on the label, a reason in its tooltip,
// frames still arriving and nothing stored in the module. Only the reason differs.
TEST_P(HostileCalibrationFile, UploadEndsQuietlyWithTheReasonInTheTooltip) {
    DialogAnswer open;
    open.answerWith(QString::fromStdString(file.string()));
    click("角度补偿");
    ASSERT_TRUE(open.seen);
    auto* label23 = form->control<QLabel>(Control::PortLine);
    ASSERT_NE(label23, nullptr);
    if (GetParam().kind == Hostile::HardLink) {
        // A second name is refused for writing only; the one line is too few.
        ASSERT_TRUE(pumpEvents([&] { return !label23->toolTip().isEmpty(); }, 5000ms));
        // The file could be opened, so the reason has to be a different one from that of the other
        // kinds.
        EXPECT_FALSE(label23->toolTip().startsWith("无法打开标定文件"));
    } else {
        ASSERT_TRUE(
            pumpEvents([&] { return label23->toolTip().startsWith("无法打开标定文件"); }, 5000ms))
            << label23->toolTip().toStdString();
    }
    EXPECT_EQ(label23->text(), "") << "the upload ends quietly";
    EXPECT_TRUE(framesGoOn());
    // Checked after further frames have come in, which gives a wrongly started upload time to show
    // in the output.
    EXPECT_EQ(simOutput().find(std::string(kStored)), std::string::npos);
    EXPECT_EQ(outsideBytes(), "1     X 5 Y 6 \r\n");
}

const HostileCase kChosenFiles[] = {
    {"Fifo", Hostile::Fifo},
    {"LinkToDevZero", Hostile::LinkToDevZero},
    {"LinkElsewhere", Hostile::LinkElsewhere},
    {"HardLink", Hostile::HardLink},
};
// Kept apart from the list above so that only the capture tests use it.
const HostileCase kSavedOnly[] = {{"DanglingLink", Hostile::DanglingLink}};

// GoogleTest appends this to the test's name, so each name must be unique within its list and
// consist of letters, digits or underscores.
std::string caseName(const ::testing::TestParamInfo<HostileCase>& entry) {
    return entry.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileCaptureFile, ::testing::ValuesIn(kChosenFiles), caseName);
// The same tests are instantiated twice, which GoogleTest allows only under different prefixes,
// hence SavedFiles beside Files.
INSTANTIATE_TEST_SUITE_P(SavedFiles, HostileCaptureFile, ::testing::ValuesIn(kSavedOnly), caseName);
INSTANTIATE_TEST_SUITE_P(Files, HostileCalibrationFile, ::testing::ValuesIn(kChosenFiles),
                         caseName);

// A capture file far longer than any bench run: the solve fails on the line
// bound and says so, without reading the file whole.
TEST_F(FactoryEndToEnd, TwoMillionLinesFailTheSolve) {
    const fs::path file = driveC() / platform::pathFromUtf8("QM7160角度标定.txt");
    {
        // The inner scope closes the stream, so the file is complete on disk before the upload
        // opens it.
        std::ofstream out(file, std::ios::binary);
        std::string block;
        for (int k = 1; k <= 1000; ++k) {
            block += fixedWidth6(std::to_string(k)) + "X 1234 Y 5678 \r\n";
        }
        // 2000 blocks of 1000 lines give 2,000,000, twice the bound of 1,000,000. Building one
        // block and repeating it keeps the test's own memory small; the line numbers simply start
        // again at 1.
        for (int k = 0; k < 2000; ++k) {
            out << block;
        }
    }
    click("打开串口");
    ASSERT_TRUE(pumpEvents([&] { return console->counts().accepted > 0; }, 5000ms));
    DialogAnswer open;
    open.answerWith(QString::fromStdString(file.string()));
    click("角度补偿");
    ASSERT_TRUE(open.seen);
    auto* label23 = form->control<QLabel>(Control::PortLine);
    // The exact text shows that the line bound ended the solve, and not some other fault in the
    // file.
    ASSERT_TRUE(pumpEvents([&] { return label23->toolTip() == "标定文件超过 1000000 行"; }, 5000ms))
        << label23->toolTip().toStdString();
    EXPECT_EQ(label23->text(), "");
    // Counted anew after the failure, so that only frames accepted since then show a running
    // window.
    const auto seen = console->counts().accepted;
    EXPECT_TRUE(pumpEvents([&] { return console->counts().accepted >= seen + 5; }, 5000ms));
    EXPECT_EQ(simOutput().find(std::string(kStored)), std::string::npos);
}

} // namespace
} // namespace compass::testing
