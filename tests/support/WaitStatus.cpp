/*
 * Decodes the raw status from waitpid with the wait macros, since its bits are not an exit code by
 * themselves.
 */
#include "tests/support/WaitStatus.h"

#include <sys/wait.h>

namespace vexa::test {

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status)) +
               (WCOREDUMP(status) ? " (core dumped)" : "");
    if (WIFSTOPPED(status)) return "stopped by signal " + std::to_string(WSTOPSIG(status));
    return "wait status " + std::to_string(status);
}

int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    // A child that is only stopped has no exit code yet.
    return -1;
}

}  // namespace vexa::test
