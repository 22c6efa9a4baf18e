/*
 * Reads the state of the X screen and of other processes from outside, through a fresh X
 * connection and through /proc, and starts child processes with pipes for the tests to drive. The
 * process searches take a list of pids first and then look each one up, so a process may end in
 * between and is then skipped. Lookups report absence as an empty result rather than failing the
 * test. Waiting is done by repeated short looks against a deadline.
 */
#include "tests/controls/reschanger/Probe.h"

#include "tests/support/Poll.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace vexa::test {
namespace {

std::vector<pid_t> AllProcesses() {
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    if (!proc) return pids;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // The whole name must be a number: "123" is taken, while "self" parses as 0 and "12x"
        // stops before its end.
        if (pid > 0 && end && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return pids;
}

// Arguments are NUL-separated. A dead but unreaped process has an empty command line, so
// GuardiansFor passes over it while GuardiansOf, which reads stat, still finds it.
std::vector<std::string> CommandLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

}  // namespace

std::optional<ScreenSize> ReadScreen(const std::string& display) {
    // Xlib keeps the size it was told on connecting, so each look needs a new connection to see a
    // change.
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return std::nullopt;
    const int s = DefaultScreen(d);
    ScreenSize size{DisplayWidth(d, s), DisplayHeight(d, s), DisplayWidthMM(d, s),
                    DisplayHeightMM(d, s)};
    XCloseDisplay(d);
    return size;
}

bool WaitForScreen(const std::string& display, int width, int height,
                   std::chrono::milliseconds within) {
    return test::PollUntil(
        [&] {
            const auto size = ReadScreen(display);
            return size && size->width == width && size->height == height;
        },
        within);
}

std::optional<ProcessStat> StatOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) return std::nullopt;
    // The name may itself hold spaces or parentheses, hence the first "(" and the last ")": "7 (a)
    // b) S 1 7 7" gives the command "a) b" and the parent 1.
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return std::nullopt;
    ProcessStat stat;
    stat.command = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    rest >> stat.state >> stat.parent >> stat.group >> stat.session;
    if (!rest) return std::nullopt;
    return stat;
}

std::vector<pid_t> GuardiansOf(pid_t parent) {
    std::vector<pid_t> found;
    for (pid_t pid : AllProcesses()) {
        const auto stat = StatOf(pid);
        // The kernel cuts this name to 15 characters, which "vexascr-restore" just fits; a longer
        // name would never match.
        if (stat && stat->parent == parent && stat->command == "vexascr-restore")
            found.push_back(pid);
    }
    return found;
}

std::vector<pid_t> GuardiansFor(const std::string& display) {
    std::vector<pid_t> found;
    for (pid_t pid : AllProcesses()) {
        const auto args = CommandLine(pid);
        if (args.size() >= 2 && args[0].ends_with("vexascr-restore") && args[1] == display)
            found.push_back(pid);
    }
    return found;
}

std::vector<std::pair<int, std::string>> DescriptorsOf(pid_t pid) {
    std::vector<std::pair<int, std::string>> fds;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return fds;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        char target[512];
        // readlink adds no terminator, so the returned length bounds the string; a descriptor
        // closed meanwhile gives an empty target.
        const ssize_t n = readlink((folder + "/" + e->d_name).c_str(), target, sizeof target - 1);
        fds.emplace_back(std::atoi(e->d_name),
                         n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "");
    }
    closedir(dir);
    // Directory order is not guaranteed, and callers index the result by position.
    std::sort(fds.begin(), fds.end());
    return fds;
}

std::optional<int> WaitChild(pid_t pid, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        int status = 0;
        // Tried before the deadline is checked, so even a zero wait reaps a child that has already
        // ended.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

std::string ProgramFolder() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

// process_ is declared before the descriptors and so is initialised first; they only copy its
// values.
Child::Child(Launch launch)
    : process_(std::move(launch)),
      pid(process_.pid()),
      in(process_.inputFd()),
      out(process_.outputFd()),
      err(process_.errorFd()) {}

void Child::closePipes() {
    process_.closePipes();
    in = out = err = -1;
}

Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    Launch launch;
    launch.args = argv;
    launch.env = env;
    // Its own group, so that a signal to the group reaches no one else.
    launch.ownGroup = true;
    launch.input = launch.output = launch.errors = Stream::Pipe();
    launch.ending = Ending::Kill;
    return Child(std::move(launch));
}

bool ReadLine(int fd, const std::string& line, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    std::string seen;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Short waits let the deadline be checked while the child is silent.
        if (poll(&p, 1, 50) <= 0) continue;
        char c;
        // One byte at a time, so that whatever follows the line stays in the pipe for ReadAll.
        if (read(fd, &c, 1) != 1) return false;
        if (c != '\n') {
            seen += c;
            continue;
        }
        if (seen == line) return true;
        seen.clear();
    }
    return false;
}

// Blocks until every writer has closed its end, so call it once the child has ended or is about
// to.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

}  // namespace vexa::test
