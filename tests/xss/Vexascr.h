#pragma once
// The real vexascr, started by a test as a daemon or a user would start it, watched from outside.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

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
    // captured and standard output dropped.
    explicit Vexascr(const Start& start);
    // Kills and reaps a process that still runs.
    ~Vexascr();
    Vexascr(const Vexascr&) = delete;
    Vexascr& operator=(const Vexascr&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int signal);
    // The wait status once it has ended within timeout; nullopt while it still runs.
    std::optional<int> waitFor(std::chrono::milliseconds timeout);
    // Standard error so far.
    const std::string& errors();
    // The nice value of each of its threads now.
    std::vector<int> threadNiceness() const;

private:
    void drain();
    pid_t pid_ = -1;
    int errors_ = -1;
    std::string text_;
    std::optional<int> status_;
};

// "exit status 0", "signal 11", ...
std::string DescribeStatus(int status);

// Processes of the resolution guardian that still watch display (":N").
std::vector<pid_t> GuardiansFor(const std::string& display);

}  // namespace vexa::test
