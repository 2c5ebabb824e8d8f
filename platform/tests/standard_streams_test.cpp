#include "platform/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace compass {
namespace {

// In a child, so that the test's own streams stay as they are.
TEST(StandardStreams, ClosedOnesGetDevNullAndOpenOnesStay) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct stat devNull {};
        struct stat kept {};
        ::stat("/dev/null", &devNull);
        ::fstat(1, &kept);
        ::close(0);
        ::close(2);
        if (!openClosedStandardStreams()) {
            ::_exit(1);
        }
        struct stat in {};
        struct stat out {};
        struct stat err {};
        const bool devNullOnBoth = ::fstat(0, &in) == 0 && ::fstat(2, &err) == 0 &&
                                   in.st_rdev == devNull.st_rdev && err.st_rdev == devNull.st_rdev;
        const bool outKept = ::fstat(1, &out) == 0 && out.st_ino == kept.st_ino;
        // The next open takes no standard stream's number.
        const int next = ::open("/dev/null", O_RDONLY);
        ::_exit(devNullOnBoth && outKept && next > 2 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace compass
