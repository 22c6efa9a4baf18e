/*
 * Starts a child program with its standard error in a pipe and waits for its end up to a deadline.
 * waitExit drains the pipe, tries to reap, then sleeps until something changes; the status it
 * stores is what running() and the destructor go by. Draining during the wait matters, since a
 * child blocked on a full pipe would never exit.
 */
#include "tests/preview/e2e/PreviewProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/support/TestProcesses.h"

extern char** environ;

namespace vexa::test {
namespace {

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace

std::string DescribeStatus(int status) {
    // On Linux a status of 256 gives "exited with status 1" and 9 gives "killed by signal 9".
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

PreviewProcess::PreviewProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& env) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool changed = false;
        // NameOf returns the whole entry when it has no '=', so "HOME=/tmp" and plain "HOME" both
        // drop the inherited HOME; only the first is added back below.
        for (const auto& c : env) changed |= NameOf(c) == NameOf(entry);
        if (!changed) entries.push_back(entry);
    }
    for (const auto& c : env)
        if (c.find('=') != std::string::npos) entries.push_back(c);
    std::vector<char*> envp;
    // envp points into the strings of entries, so entries must not change before the spawn.
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string path = program;
    std::vector<std::string> argStore = args;
    std::vector<char*> argv{path.data()};
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // If this end stayed open here, the pipe would never report a hangup.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return;
    }
    pid_ = pid;
    errors_ = pipeFds[0];
    // readErrors reads until nothing is left, which would block on a live, silent child without
    // this flag.
    fcntl(errors_, F_SETFL, fcntl(errors_, F_GETFL) | O_NONBLOCK);
    pidfd_ = OpenPidfd(pid_);
    vexa::test::MarkRunning(pid_);
}

PreviewProcess::~PreviewProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (pidfd_ >= 0) close(pidfd_);
    if (errors_ >= 0) close(errors_);
    vexa::test::MarkEnded(pid_);
}

void PreviewProcess::readErrors() {
    if (errors_ < 0) return;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(errors_, buffer, sizeof buffer);
        if (n <= 0) return;
        errorText_.append(buffer, static_cast<std::size_t>(n));
    }
}

bool PreviewProcess::reap(bool block) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r != pid_) return false;
    reapedAt_ = Clock::now();
    status_ = status;
    return true;
}

std::optional<int> PreviewProcess::waitExit(std::chrono::milliseconds timeout) {
    // A child that never started gives nullopt too.
    if (!started() || status_) return status_;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        readErrors();
        if (reap(false)) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Checked after the attempt to reap, so a timeout of 0 still looks once. Less than a whole
        // millisecond left counts as none.
        if (left.count() <= 0) return std::nullopt;
        if (pidfd_ >= 0) {
            // Readable the moment the process has ended; the error pipe is drained meanwhile.
            pollfd fds[2] = {{pidfd_, POLLIN, 0}, {errorsOpen_ ? errors_ : -1, POLLIN, 0}};
            poll(fds, 2, static_cast<int>(left.count()));
            // A hung-up pipe makes poll return at once each time; poll skips a descriptor of -1,
            // so the loop can sleep again.
            if ((fds[1].revents & POLLHUP) && !(fds[1].revents & POLLIN)) errorsOpen_ = false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Text written between the last drain and the exit is still in the pipe.
    readErrors();
    return status_;
}

const std::string& PreviewProcess::errors() {
    readErrors();
    return errorText_;
}

}  // namespace vexa::test
