/*
 * Forks and executes a program with its standard output on a pipe, and keeps a marker file for it
 * while it runs. Output gathers in a buffer from which whole lines are cut, and the wait status is
 * stored once the child is reaped. The destructor stops the child before it closes the pipe. If
 * the pipe or the fork fails, the process id stays at or below zero and the other calls return at
 * once.
 */
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/TestProcesses.h"

namespace vexa::test {
namespace {}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& display) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) dup2(devnull, 0);
        setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Leaves without running the exit handlers copied from the parent. A program that cannot
        // be executed therefore still counts as started and ends with exit code 127.
        _exit(127);
    }
    // While the parent held this end open, reading would never meet the end of the output.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    out_ = fds[0];
    test::MarkRunning(pid_);
}

ChildProcess::~ChildProcess() {
    stop();
    if (out_ >= 0) close(out_);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (true) {
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (out_ < 0 || left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, which decides whether
        // to go on.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[256];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds within) {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (status_) return status_;
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + within;
    do {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            test::MarkEnded(pid_);
            status_ = status;
            return status_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

void ChildProcess::stop() {
    // Once reaped, the process id may belong to another process and must not be signalled.
    if (pid_ <= 0 || status_) return;
    kill(pid_, SIGTERM);
    if (waitFor(std::chrono::milliseconds(3000))) return;
    kill(pid_, SIGKILL);
    waitFor(std::chrono::milliseconds(3000));
}

}  // namespace vexa::test
