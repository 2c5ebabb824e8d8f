#pragma once

#include "child_process.h"

#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace compass::testing {

// The exit status of `body` run in a child process, for a check that changes
// what the whole process may do (its limits, its user): body's return, -1
// when it did not end by itself.
inline int exitStatusInChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// As above, as nobody where this process is the superuser (who may read and
// change any folder); 10 when the child could not become nobody.
inline int exitStatusAsNobody(const std::function<int()>& body) {
    return exitStatusInChild([&body] { return becomeNobody() ? body() : 10; });
}

} // namespace compass::testing
