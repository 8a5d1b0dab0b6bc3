#pragma once
// A job run in a child process that FileOpHook ends as a kill would, before a chosen file operation; for
// test programs that link vak_file_op_hook. The child shares what the test has open (its database
// connection included), so what the job wrote before the kill is there for the test to look at.
#include "tests/support/FileOpHook.h"

#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace vaktest::fileops {

// Runs the job in a child that counts only the operations on files whose path holds `fragment` and is
// ended before operation n. The child's exit code: KilledExitCode when it was ended, 0 when the job
// finished first, 1 when the job threw.
inline int runKilledAt(int n, const char* fragment, const std::function<void()>& job) {
    const pid_t child = ::fork();
    if (child == 0) {
        onlyFilesNamed(fragment);
        skipDiskFlushes(true);
        arm(n, Action::Kill);
        try {
            job();
        } catch (...) {
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vaktest::fileops
