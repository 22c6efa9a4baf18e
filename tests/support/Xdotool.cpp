#include "tests/support/Xdotool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/TestProcesses.h"

extern char** environ;

namespace vexa::test {
namespace {

// Enough of what xdotool says to tell why it failed.
constexpr std::size_t kSaidLimit = 2000;

// The program a name in PATH stands for, found before the fork: the child of a test process that
// may have threads (Qt's) calls nothing but what is safe after a fork.
std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= folders.size()) {
        std::size_t to = folders.find(':', from);
        if (to == std::string::npos) to = folders.size();
        const std::string folder = to > from ? folders.substr(from, to - from) : ".";
        const std::string file = folder + "/" + name;
        struct stat facts {};
        if (stat(file.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) &&
            access(file.c_str(), X_OK) == 0)
            return file;
        from = to + 1;
    }
    return {};
}

std::string StatusText(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace

XdotoolRun::XdotoolRun(const std::string& display, const std::vector<std::string>& args,
                       std::chrono::milliseconds pause) {
    what_ = "xdotool";
    for (const auto& a : args) what_ += " " + a;
    what_ += " on " + display;

    const std::string program = FindInPath("xdotool");
    if (program.empty()) {
        result_.emplace(failed("xdotool is not in PATH"));
        return;
    }
    // Everything the child needs, made before the fork.
    std::vector<std::string> argText{"xdotool"};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText{"DISPLAY=" + display};
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) envText.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    const timespec wait{static_cast<time_t>(pause.count() / 1000),
                        static_cast<long>(pause.count() % 1000) * 1000000L};

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        result_.emplace(failed(std::string("no pipe: ") + std::strerror(errno)));
        return;
    }
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
        if (nothing >= 0) dup2(nothing, 0);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        if (pause.count() > 0) {
            timespec left = wait;
            while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    const int forkError = errno;
    if (nothing >= 0) close(nothing);
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        result_.emplace(failed(std::string("no process: ") + std::strerror(forkError)));
        return;
    }
    output_ = fds[0];
    fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
    MarkRunning(pid_);
}

XdotoolRun::~XdotoolRun() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        MarkEnded(pid_);
    }
    if (output_ >= 0) close(output_);
}

void XdotoolRun::take() {
    if (output_ < 0) return;
    char buffer[512];
    while (true) {
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t room = kSaidLimit - std::min(kSaidLimit, said_.size());
            said_.append(buffer, std::min(static_cast<std::size_t>(n), room));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            close(output_);
            output_ = -1;
        }
        return;
    }
}

::testing::AssertionResult XdotoolRun::failed(const std::string& why) const {
    std::string said = said_;
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
    return ::testing::AssertionFailure()
           << what_ << ": " << why << (said.empty() ? "" : ": ") << said;
}

::testing::AssertionResult XdotoolRun::finish(std::chrono::milliseconds within) {
    if (result_) return *result_;
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (true) {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            MarkEnded(pid_);
            pid_ = -1;
            take();
            const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (succeeded) result_.emplace(::testing::AssertionSuccess());
            else if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && said_.empty())
                result_.emplace(failed("could not be started"));
            else result_.emplace(failed(StatusText(status)));
            return *result_;
        }
        if (ended < 0 && errno != EINTR) {
            const int error = errno;
            pid_ = -1;
            result_.emplace(failed(std::string("lost: ") + std::strerror(error)));
            return *result_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
            MarkEnded(pid_);
            pid_ = -1;
            take();
            result_.emplace(
                failed("did not end within " + std::to_string(within.count()) + " ms, killed"));
            return *result_;
        }
        if (output_ >= 0) {
            pollfd p{output_, POLLIN, 0};
            poll(&p, 1, 5);
            take();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

::testing::AssertionResult Xdotool(const std::string& display, const std::vector<std::string>& args,
                                   std::chrono::milliseconds within) {
    return XdotoolRun(display, args).finish(within);
}

}  // namespace vexa::test
