// The programs' command line, as a technician types it: help and version
// without a display, a wrong argument, no display at all and one that is not
// there.
#include "fault_fixture.h"

#include <sys/wait.h>

namespace compass::faults {
namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The program on a machine without a display: Qt's default platform wants
// an X server there, and none of these may need one.
// `display`, when not empty, names an X display that is not there.
Outcome run(Program program, const TestFolder& folder, std::vector<std::string> arguments,
            const std::string& display) {
    auto environment = qtEnvironment(folder);
    environment.emplace_back("COMPASS_ROOT", folder.driveC().string());
    environment.emplace_back("QT_QPA_PLATFORM", "");
    environment.emplace_back("DISPLAY", display);
    environment.emplace_back("WAYLAND_DISPLAY", "");
    const fs::path errors = folder.path() / "program.err";
    fs::remove(errors);
    ChildProcess process(programPath(program), std::move(arguments), environment, errors.string());
    Outcome outcome;
    while (const auto line = process.readLine(30s)) {
        outcome.out += *line + "\n";
    }
    const auto status = process.waitExit(30s);
    outcome.status = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    outcome.err = process.errorOutput();
    return outcome;
}

TEST_P(EachConsole, CommandLine) {
    const Program program = GetParam();
    const std::string name = program == Program::Compass25 ? "compass25" : "compass20";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out; // a text the standard output holds; empty: none at all
        std::string err; // likewise, the error output
        std::string display = "";
        std::string notErr = ""; // a text the error output must not hold
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "Usage: " + name + " [options]", ""},
        {{"-h"}, 0, "--version", ""},
        {{"--version"}, 0, name + " 1.", ""},
        {{"--frobnicate"}, 1, "", "Unknown option 'frobnicate'"},
        {{"--frobnicate"}, 1, "", "Usage: " + name + " [options]"},
        {{"COM1"}, 1, "", "unexpected argument 'COM1'"},
        {{}, 1, "", "no display found"},
        {{}, 1, "", "xvfb-run"},
        // A display that is named but not there: no abort, the same advice.
        {{}, 1, "", "no display found (DISPLAY :1987 cannot be opened)", ":1987"},
        // The program's message is the only one: none of Qt's about its plugins.
        {{}, 1, "", "no display found", ":1987", "Could not load the Qt platform plugin"},
        {{}, 1, "", "no display found", ":1987", "qt.qpa"},
        {{}, 1, "", "xvfb-run -a " + name, ":1987"},
        // compass25 alone knows factory mode; without a display it still stops.
        {{"--factory"}, 1, "", program == Program::Compass25 ? "no display" : "Unknown option"},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        const Outcome outcome = run(program, folder, c.arguments, c.display);
        const std::string shown =
            (c.arguments.empty() ? "(none)" : c.arguments[0]) + " DISPLAY=" + c.display;
        EXPECT_EQ(outcome.status, c.status) << shown << "\n" << outcome.err;
        if (c.out.empty()) {
            EXPECT_EQ(outcome.out, "") << shown;
        } else {
            EXPECT_NE(outcome.out.find(c.out), std::string::npos) << shown << ": " << outcome.out;
        }
        if (c.err.empty()) {
            EXPECT_EQ(outcome.err, "") << shown;
        } else {
            EXPECT_NE(outcome.err.find(c.err), std::string::npos) << shown << ": " << outcome.err;
        }
        if (!c.notErr.empty()) {
            EXPECT_EQ(outcome.err.find(c.notErr), std::string::npos)
                << shown << ": " << outcome.err;
        }
        // The folder is left alone.
        EXPECT_TRUE(fs::is_empty(folder.driveC())) << shown;
    }
}

} // namespace
} // namespace compass::faults
