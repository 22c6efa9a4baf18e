#pragma once
// One vexascr process as a host program starts it: its own environment, standard error kept,
// reaped the moment it ends (the time of reaping is noted), killed and reaped at the end of the
// test whatever happens.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/WaitStatus.h"

namespace vexa::test {

using Clock = std::chrono::steady_clock;

class PreviewProcess {
public:
    // env: "NAME=value" entries set for the child, "NAME" entries removed; the rest of this
    // process's environment is inherited.
    PreviewProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env);

    bool started() const { return process_.started(); }
    pid_t pid() const { return process_.pid(); }
    bool running() const { return started() && !process_.ended(); }

    // The wait status once the process has ended within timeout; nullopt while it runs on.
    std::optional<int> waitExit(std::chrono::milliseconds timeout) {
        return process_.waitFor(timeout);
    }
    // When waitExit saw it end.
    Clock::time_point reapedAt() const { return process_.endTime(); }
    // What it wrote to standard error so far (all of it once it has ended).
    std::string errors() const { return process_.errors(); }

private:
    ChildProcess process_;
};

}  // namespace vexa::test
