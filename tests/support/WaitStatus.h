#pragma once
// A wait status as waitpid gives it, in the words of every failure message, and as the exit
// code a shell would show.
#include <string>

namespace vexa::test {

// "exit status 0", "signal 11 (core dumped)", "stopped by signal 19", "wait status N".
std::string DescribeStatus(int status);

// The exit status, or 128 + the signal that ended it, as a shell's $? says.
int ExitCode(int status);

}  // namespace vexa::test
