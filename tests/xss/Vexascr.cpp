/*
 * Runs the real program as a child process and observes it through its wait status, its standard
 * error and /proc. The constructor forks, prepares the child's descriptors, signals, environment
 * and niceness, then executes it; the parent keeps the read end of a pipe. Waiting polls and
 * empties that pipe as it goes, so a talkative child can't block on a full one. Once a wait status
 * is stored the pid counts as reaped and is neither signalled nor waited for again.
 */
#include "tests/xss/Vexascr.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/TestProcesses.h"

namespace vexa::test {
namespace {

// A file that can't be opened gives an empty string, which both /proc scans below skip, as
// processes and threads may vanish mid-scan.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

Vexascr::Vexascr(const Start& start) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // Both pipe ends close on exec, but the copy dup2 makes does not, so only standard error
        // keeps the pipe open.
        dup2(fds[1], 2);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
        }
        // Its own group: a Ctrl-C at the test's terminal reaches the test, not the program.
        setpgid(0, 0);
        // Blocked and ignored signals survive exec, so both must be reset here.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s = 1; s < NSIG; ++s) std::signal(s, SIG_DFL);
        for (const std::string& e : start.env) {
            const auto eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (start.niceness != 0) {
            errno = 0;
            (void)!nice(start.niceness);
        }
        // The argv pointers refer into these local strings, which therefore have to live until
        // execv.
        std::vector<std::string> args = start.args;
        std::string program = VEXASCR_PATH;
        std::vector<char*> argv{program.data()};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. _exit skips the test's own exit handlers and buffered
        // output, and the failure shows up as exit status 127.
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    errors_ = fds[0];
    // Non-blocking, so that drain() returns when the pipe is empty instead of waiting for the
    // child.
    fcntl(errors_, F_SETFL, fcntl(errors_, F_GETFL) | O_NONBLOCK);
    test::MarkRunning(pid_);
}

Vexascr::~Vexascr() {
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        test::MarkEnded(pid_);
    }
    if (errors_ >= 0) close(errors_);
}

void Vexascr::signal(int signal) {
    if (pid_ > 0 && !status_) kill(pid_, signal);
}

std::optional<int> Vexascr::waitFor(std::chrono::milliseconds timeout) {
    // A second call returns the stored status, since a reaped child can't be waited for again.
    if (status_ || pid_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            test::MarkEnded(pid_);
            status_ = status;
            // Collects what the child wrote just before it ended.
            drain();
            return status_;
        }
        drain();
        // Checked after waitpid, so a zero timeout still polls once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Vexascr::drain() {
    if (errors_ < 0) return;
    char buf[1024];
    for (;;) {
        const ssize_t n = read(errors_, buf, sizeof buf);
        // Zero is end of file; -1 includes a pipe that is merely empty for now.
        if (n <= 0) break;
        text_.append(buf, static_cast<std::size_t>(n));
    }
}

const std::string& Vexascr::errors() {
    drain();
    return text_;
}

std::vector<int> Vexascr::threadNiceness() const {
    std::vector<int> values;
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return values;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        // The nice value is field 19; the name in parentheses (field 2) may hold blanks, and
        // the fields after it start with field 3.
        const std::string stat = ReadWhole(tasks + "/" + e->d_name + "/stat");
        // The last parenthesis is the right one, as the name may contain some itself. Reading
        // resumes two characters on, at field 3; the loop drops fields 3 to 18.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        for (int i = 3; i < 19 && fields >> field; ++i) {}
        int niceness = 0;
        if (fields >> niceness) values.push_back(niceness);
    }
    closedir(dir);
    return values;
}

// On Linux a raw status of 256 gives "exit status 1", and 9 gives "signal 9".
std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

std::vector<pid_t> GuardiansFor(const std::string& display) {
    std::vector<pid_t> found;
    DIR* dir = opendir("/proc");
    if (!dir) return found;
    while (dirent* e = readdir(dir)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        // Names that aren't numbers, such as "self", convert to 0.
        if (pid <= 0) continue;
        const std::string cmdline = ReadWhole("/proc/" + std::to_string(pid) + "/cmdline");
        std::vector<std::string> argv;
        std::string word;
        for (char c : cmdline) {
            // Each argument ends in a NUL: "/x/vexascr-restore\0:5\0" becomes two words, and
            // matches display ":5".
            if (c == '\0') {
                argv.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (argv.size() < 2) continue;
        const std::string name = argv[0].substr(argv[0].rfind('/') + 1);
        if (name == "vexascr-restore" && argv[1] == display) found.push_back(pid);
    }
    closedir(dir);
    return found;
}

}  // namespace vexa::test
