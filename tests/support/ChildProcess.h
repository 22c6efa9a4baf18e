#pragma once
// A program started by a test, with its standard output readable line by line; stopped and
// reaped at the end of the test whatever happens.
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vexa::test {

class ChildProcess {
public:
    // args[0] is looked up in PATH; display becomes the child's DISPLAY.
    ChildProcess(const std::vector<std::string>& args, const std::string& display);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The next line of output without its newline; nullopt at the end of output or timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds within);
    // The wait status once the child has ended within `within`; nullopt while it still runs.
    std::optional<int> waitFor(std::chrono::milliseconds within);
    // SIGTERM, then SIGKILL if it does not end.
    void stop();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::optional<int> status_;
};

}  // namespace vexa::test
