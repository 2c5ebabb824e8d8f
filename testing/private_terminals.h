#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace compass::testing {

// For a test that gives up a simulator's pseudo-terminal and waits for the
// same one to come back: the test runs again, alone, in a child process with
// a numbering of pseudo-terminals of its own (in_private_terminals.sh), so no
// other test can be given the freed one meanwhile. True where the test's body
// is to run (in that child); false in the parent once the child has run,
// whose outcome is then this test's. Skipped where the system has no user
// namespaces.
inline bool inPrivateTerminals() {
    constexpr const char* kInside = "COMPASS_IN_PRIVATE_TERMINALS";
    if (std::getenv(kInside) != nullptr) {
        return true;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> arguments{COMPASS_PRIVATE_TERMINALS, "/proc/self/exe",
                                       std::string("--gtest_filter=") + test->test_suite_name() +
                                           "." + test->name()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment{std::string(kInside) + "=1"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // /proc/self/exe, read by the script's shell, would name the shell: the
    // test program's own path goes in its place.
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        ADD_FAILURE() << "cannot tell this test program's path";
        return false;
    }
    arguments[1].assign(self, static_cast<std::size_t>(length));
    argv[1] = arguments[1].data();
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    [status] {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
            GTEST_SKIP()
                << "no user namespaces here for a numbering of pseudo-terminals of its own";
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the test in pseudo-terminals of its own failed (its output above)";
    }();
    return false;
}

} // namespace compass::testing
