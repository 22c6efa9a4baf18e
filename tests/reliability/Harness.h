#pragma once
// The real vexascr run as a user's session runs it, watched from outside: its own settings and
// working folders, its exit status and what it says, the X screen and windows it leaves, the
// guardians it starts.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitStatus.h"
#include "tests/support/XClient.h"
#include "tests/support/Xdotool.h"

namespace vexa::reliability {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How many times each fault is tried; the long runs of scripts/reliability raise it through
// VEXA_RELIABILITY_ROUNDS.
int Rounds(int usual);

// A folder of its own for one run: the settings (XDG_CONFIG_HOME), the runtime folder, and the
// working folder, where a core dump would land.
class Scratch {
public:
    Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    fs::path config() const { return folder_.path() / "config"; }
    fs::path runtime() const { return folder_.path() / "runtime"; }
    fs::path work() const { return folder_.path() / "work"; }
    // The settings file, written as a hand-edited one (tests/support/SettingsFile.h: each value
    // exactly as given, a bad number too). No entries: no file.
    void writeStore(const std::vector<test::SettingsEntry>& entries) const {
        test::WriteSettings(config(), entries);
    }
    std::string storeFile() const { return test::SettingsFile(config()).string(); }
    // Files in the working folder whose names begin with "core".
    std::vector<std::string> coreFiles() const;

private:
    test::TempFolder folder_{"vexa-reliability"};
};

using test::DescribeStatus;

// vexascr and the programs built beside this test program.
std::string ProgramPath(const std::string& name);

struct RunOptions {
    bool coreDumps = false;             // core size limit unlimited (else 0)
    std::vector<std::string> env;       // extra NAME=value entries
    std::vector<std::string> launcher;  // run the program under this (valgrind ...)
    bool traced = false;                // stopped at its start for stopAtSyscall()
    bool standardClosed = false;        // started with descriptors 0, 1 and 2 closed
};

// One run of a program (vexascr unless a launcher says otherwise), in its own process group,
// with standard error kept in the scratch folder and no descriptor of the test's beyond the three
// standard ones. Still running at the end: killed and reaped.
class Program {
public:
    Program(const std::vector<std::string>& args, const Scratch& scratch,
            const std::string& display, RunOptions options = {});
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return process_.started(); }
    pid_t pid() const { return process_.pid(); }
    // The wait status once it has ended within `within`; nothing while it still runs.
    std::optional<int> wait(std::chrono::milliseconds within) { return process_.waitFor(within); }
    bool ended() const { return process_.ended(); }
    void signal(int sig) const { process_.signal(sig); }
    // For a traced program: lets its main thread run up to the entry of its n-th system call
    // counted from the one that starts its first thread (1: that one), and holds it there; its
    // other threads run on. False when it ended before.
    bool stopAtSyscall(long n);
    // Lets a traced program go on untraced.
    void detach();
    // Everything it wrote on standard error so far.
    std::string errors() const { return process_.errors(); }

private:
    static inline int runs_ = 0;
    test::ChildProcess process_;
    bool traced_ = false;
    long stops_ = 0;
    bool threaded_ = false;
    long counted_ = 0;
};

// Something at an X display's address that is no working X server: it accepts connections and
// then stays silent (a wedged server, a stale forwarded display) or sends bytes that are not X.
// It takes a display number that is free (the lock file /tmp/.X<N>-lock that X servers take,
// the socket /tmp/.X11-unix/X<N>, and TCP port 6000 + N on the loopback), and listens on both.
class FakeDisplay {
public:
    enum class Talk { Silent, Garbage };
    explicit FakeDisplay(Talk talk);
    ~FakeDisplay();
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;

    bool started() const { return number_ >= 0; }
    // ":N" (the socket) and "127.0.0.1:N" (TCP).
    std::string name() const;
    std::string tcpName() const;
    // How many connections it has accepted.
    int accepted() const;

private:
    void serve();
    Talk talk_;
    int number_ = -1;
    int unixSocket_ = -1;
    int tcpSocket_ = -1;
    int stop_[2] = {-1, -1};
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

using test::XClient;

// A plain black window of the test's own at the top left, mapped.
unsigned long MakeWindow(XClient& look, int width, int height);

// Runs a shell command with DISPLAY set; its exit status (-1 when it could not run).
int RunOnDisplay(const std::string& display, const std::string& command);
// Whether a program of that name is on PATH.
bool CommandExists(const std::string& name);
// A key press and release, as a user touching the keyboard.
::testing::AssertionResult PressKey(const std::string& display);

// How a saver run under a fault ended: its wait status (none if it still ran 20 s on), and
// whether its window showed, which is when it got a key, 300 ms later, to end it.
struct KeyedEnd {
    std::optional<int> status;
    bool shown = false;
};
KeyedEnd EndWithAKeyOnceShown(Program& saver, XClient& look, const std::string& display,
                              const std::string& caption, std::chrono::milliseconds poll);

// Makes this process the one that orphaned guardians come to, so that it sees them end.
void AdoptOrphans();
// Running guardians (vexascr-restore) for the display.
std::vector<pid_t> GuardiansFor(const std::string& display);
// True once every one of `pids` has ended (and reaped those that came to us).
bool AllEnd(const std::vector<pid_t>& pids, std::chrono::milliseconds within);

}  // namespace vexa::reliability
