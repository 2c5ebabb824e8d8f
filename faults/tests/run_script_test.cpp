// ./scripts/run.sh's options, as a new user types them: in any order, an
// unknown one named by the script itself. --dry-run says what would start
// and builds nothing, so no case installs or builds anything.
#include "child_process.h"
#include "test_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace compass::faults {
namespace {

using namespace compass::testing;

// Each case runs the script as a child process and checks three things: the exit status, the exact
// standard output, and a fragment of the error output.
TEST(RunScript, OptionsCombineInAnyOrder) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out; // the whole standard output
        std::string err; // a text the error output holds; empty: none at all
    };
    // Whole frames unless the user's own --pace, which comes later, says otherwise.
    const std::string sim25 = "run: would start compass-sim --protocol 25 --port 1 --pace frame";
    const std::string sim20 = "run: would start compass-sim --protocol 20 --port 1 --pace frame";
    const std::string factory25 = "run: would start compass25 with COMPASS_FACTORY=1\n";
    // The "--" divides the script's options from the simulator's. An --alone before it suppresses
    // the simulator, while in {"--compass20", "--", "--baud", "38400", "--alone"} it is merely
    // passed on and the simulator line still appears. Refused commands exit with 2 and print
    // nothing on standard output.
    const std::vector<Case> cases = {
        {{}, 0, "run: would start compass25\n" + sim25 + "\n", ""},
        {{"--alone"}, 0, "run: would start compass25\n", ""},
        {{"--compass20"}, 0, "run: would start compass20\n" + sim20 + "\n", ""},
        {{"--alone", "--compass20"}, 0, "run: would start compass20\n", ""},
        {{"--compass20", "--alone"}, 0, "run: would start compass20\n", ""},
        {{"--compass20", "--", "--baud", "38400", "--alone"},
         0,
         "run: would start compass20\n" + sim20 + " --baud 38400 --alone\n",
         ""},
        {{"--", "--pace", "byte"},
         0,
         "run: would start compass25\n" + sim25 + " --pace byte\n",
         ""},
        {{"--factory"}, 0, factory25 + sim25 + "\n", ""},
        {{"--alone", "--factory"}, 0, factory25, ""},
        {{"--factory", "--compass20"}, 2, "", "--factory is compass25's factory mode"},
        {{"--frobnicate"}, 2, "", "run: unknown option '--frobnicate'"},
        {{"--compass20", "--baud", "38400"},
         2,
         "",
         "unknown option '--baud'; options for the "
         "simulator go after --"},
        {{"compass20"}, 2, "", "unknown option 'compass20'"},
        {{"--alone", "--", "--baud", "38400"}, 2, "", "--alone starts no simulator"},
    };
    const TestFolder folder;
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // This has to go in front: appended to {"--", "--pace", "byte"} it would land behind the
        // "--", count as a simulator option, and the script would really build and start programs.
        arguments.insert(arguments.begin(), "--dry-run");
        std::string shown;
        for (const std::string& a : arguments) {
            shown += a + " ";
        }
        const std::string errors = (folder.path() / "run.err").string();
        ChildProcess run(COMPASS_RUN_SCRIPT_PATH, arguments, {}, errors);
        std::string out;
        while (const auto line = run.readLine(30s)) {
            // The line end is put back because the expected texts contain it.
            out += *line + "\n";
        }
        const auto status = run.waitExit(30s);
        // WEXITSTATUS means something only after a normal exit, so this is an ASSERT; a failure
        // here also ends the remaining cases.
        ASSERT_TRUE(status && WIFEXITED(*status)) << shown;
        EXPECT_EQ(WEXITSTATUS(*status), c.status) << shown << run.errorOutput();
        EXPECT_EQ(out, c.out) << shown;
        // The empty text needs its own branch, since find("") succeeds in every string and would
        // let unexpected errors pass.
        if (c.err.empty()) {
            EXPECT_EQ(run.errorOutput(), "") << shown;
        } else {
            EXPECT_NE(run.errorOutput().find(c.err), std::string::npos)
                << shown << ": " << run.errorOutput();
        }
    }
}

// Only standard output is searched, so help printed as an error would fail, as would a nonzero
// exit status.
TEST(RunScript, HelpNamesTheOptions) {
    const TestFolder folder;
    ChildProcess run(COMPASS_RUN_SCRIPT_PATH, {"--help"}, {}, (folder.path() / "e").string());
    std::string out;
    while (const auto line = run.readLine(30s)) {
        out += *line + "\n";
    }
    const auto status = run.waitExit(30s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // The last entry is a phrase rather than an option: the help must also say that the order is
    // free.
    for (const char* option : {"--alone", "--compass20", "--factory", "--dry-run", "any order"}) {
        EXPECT_NE(out.find(option), std::string::npos) << option << "\n" << out;
    }
}

} // namespace
} // namespace compass::faults
