#pragma once
// The real vexascr, started by a test as a daemon or a user would start it, watched from outside.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/WaitStatus.h"

namespace vexa::test {

struct Start {
    std::vector<std::string> args;
    // "NAME=value" to set, "NAME" to remove; the rest of the test's environment is kept.
    std::vector<std::string> env;
    int niceness = 0;  // added to the test's own, as `nice -n` does
};

class Vexascr {
public:
    // Starts the program with every signal at its default and none blocked, standard error
    // captured and standard output dropped. Still running at the end: killed and reaped.
    explicit Vexascr(const Start& start);

    bool started() const { return process_.started(); }
    pid_t pid() const { return process_.pid(); }
    void signal(int signal) { process_.signal(signal); }
    // The wait status once it has ended within timeout; nullopt while it still runs.
    std::optional<int> waitFor(std::chrono::milliseconds timeout) {
        return process_.waitFor(timeout);
    }
    // Standard error so far.
    std::string errors() const { return process_.errors(); }
    // The nice value of each of its threads now.
    std::vector<int> threadNiceness() const;

private:
    ChildProcess process_;
};

// Processes of the resolution guardian that still watch display (":N").
std::vector<pid_t> GuardiansFor(const std::string& display);

}  // namespace vexa::test
