#pragma once
// One vexascr process as a host program starts it: its own environment, standard error kept,
// reaped the moment it ends (the time of reaping is noted), killed and reaped at the end of the
// test whatever happens.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {

using Clock = std::chrono::steady_clock;

class PreviewProcess {
public:
    // env: "NAME=value" entries set for the child, "NAME" entries removed; the rest of this
    // process's environment is inherited.
    PreviewProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env);
    ~PreviewProcess();
    PreviewProcess(const PreviewProcess&) = delete;
    PreviewProcess& operator=(const PreviewProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running() const { return started() && !status_; }

    // The wait status once the process has ended within timeout; nullopt while it runs on.
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    // When waitExit saw it end.
    Clock::time_point reapedAt() const { return reapedAt_; }
    // What it wrote to standard error so far (all of it once it has ended).
    const std::string& errors();

private:
    void readErrors();
    bool reap(bool block);

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int errors_ = -1;
    bool errorsOpen_ = true;  // until the process has closed its end
    std::string errorText_;
    std::optional<int> status_;
    Clock::time_point reapedAt_{};
};

// "exited with status N" / "killed by signal N", for messages.
std::string DescribeStatus(int status);

}  // namespace vexa::test
