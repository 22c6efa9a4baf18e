#pragma once
// Looks at the X screen and at processes from the outside, as a user's tools would.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace vexa::test {

using namespace std::chrono_literals;

struct ScreenSize {
    int width = 0, height = 0, mmWidth = 0, mmHeight = 0;
    bool operator==(const ScreenSize&) const = default;
};

// The screen's size as a client that connects now sees it.
std::optional<ScreenSize> ReadScreen(const std::string& display);
// Polls until the screen is width x height; false when it is not within `within`.
bool WaitForScreen(const std::string& display, int width, int height,
                   std::chrono::milliseconds within = 3000ms);

struct ProcessStat {
    std::string command;  // the kernel's short name
    char state = '?';
    pid_t parent = 0, group = 0, session = 0;
};
std::optional<ProcessStat> StatOf(pid_t pid);
// Living or dead-but-unreaped children of `parent` named vexascr-restore.
std::vector<pid_t> GuardiansOf(pid_t parent);
// Running guardians whose command line names `display`.
std::vector<pid_t> GuardiansFor(const std::string& display);
// What each open descriptor of `pid` points at, by descriptor number.
std::vector<std::pair<int, std::string>> DescriptorsOf(pid_t pid);

// Waits for a child to end and reaps it; its wait status, or nothing when it did not end.
std::optional<int> WaitChild(pid_t pid, std::chrono::milliseconds within = 3000ms);

// The folder that holds the running test program (and the programs built beside it).
std::string ProgramFolder();

// A child with its standard input, output and error on pipes of the test, in a process group
// of its own. One that is still running when the handle goes (a test stopped early) is killed
// and reaped.
struct Child {
    explicit Child(Launch launch);
    // Waits for it to end and reaps it; its wait status, or nothing when it did not end.
    std::optional<int> wait(std::chrono::milliseconds within) { return process_.waitFor(within); }
    void closePipes();

private:
    ChildProcess process_;

public:
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
};
// env: extra VAR=value entries over this process's environment. Own process group.
Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
// Reads from fd until `line` appeared as a whole line or the time is up.
bool ReadLine(int fd, const std::string& line, std::chrono::milliseconds within = 10000ms);
// Everything left on fd until it closes.
std::string ReadAll(int fd);

}  // namespace vexa::test
