#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/BusyProcessor.h"
#include "tests/support/TestProcesses.h"

extern char** environ;

namespace vexa::test {
namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> Environment(const Launch& launch) {
    std::vector<std::string> entries;
    if (!launch.cleanEnvironment)
        for (char** e = environ; *e; ++e) entries.emplace_back(*e);
    for (const std::string& change : launch.env) {
        const std::string name = NameOf(change);
        std::erase_if(entries, [&](const std::string& e) { return NameOf(e) == name; });
        if (change.find('=') != std::string::npos) entries.push_back(change);
    }
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Everything from a descriptor of a file (or a memory file) from its start.
std::string ReadFrom(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

std::string ReadFile(const std::string& path) {
    // A device (/dev/full) is no record of what the child wrote, and may never end.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The child's end of one standard stream, opened before the fork; -1 for none (Inherit,
// Closed, Errors). parent gets the test's end of a pipe or the capture to read.
struct End {
    int child = -1;
    int parent = -1;
    bool failed = false;
};

End Open(const Stream& s, bool reading, const char* captureName) {
    End end;
    switch (s.kind) {
        case Stream::Kind::Inherit:
        case Stream::Kind::Closed:
        case Stream::Kind::Errors:
            break;
        case Stream::Kind::Null:
            end.child = open("/dev/null", (reading ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
            end.failed = end.child < 0;
            break;
        case Stream::Kind::Pipe: {
            int fds[2];
            if (pipe2(fds, O_CLOEXEC) != 0) {
                end.failed = true;
                break;
            }
            end.child = reading ? fds[0] : fds[1];
            end.parent = reading ? fds[1] : fds[0];
            break;
        }
        case Stream::Kind::Capture:
            // Shared with the child: it writes at the offset they share, the test reads with
            // pread from the start, which moves nothing.
            end.child = memfd_create(captureName, MFD_CLOEXEC);
            if (end.child >= 0) end.parent = fcntl(end.child, F_DUPFD_CLOEXEC, 3);
            end.failed = end.child < 0 || end.parent < 0;
            break;
        case Stream::Kind::Given:
            end.child = s.fd >= 0 ? fcntl(s.fd, F_DUPFD_CLOEXEC, 3) : -1;
            end.failed = end.child < 0;
            break;
        case Stream::Kind::File: {
            const int flags =
                reading ? O_RDONLY : O_WRONLY | O_CREAT | (s.append ? O_APPEND : O_TRUNC);
            end.child = open(s.path.c_str(), flags | O_CLOEXEC, 0644);
            end.failed = end.child < 0;
            break;
        }
    }
    return end;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& display)
    : ChildProcess([&] {
          Launch launch;
          launch.args = args;
          launch.env = {"DISPLAY=" + display};
          launch.output = Stream::Pipe();
          return launch;
      }()) {}

ChildProcess::ChildProcess(Launch launch) : ending_(launch.ending) {
    if (launch.args.empty() && !launch.body) return;
    std::vector<std::string> env = Environment(launch);
    std::vector<char*> argv = Pointers(launch.args);
    std::vector<char*> envp = Pointers(env);
    End in = Open(launch.input, true, "vexa-test-input");
    End err = Open(launch.errors, false, "vexa-test-errors");
    End out = Open(launch.output, false, "vexa-test-output");
    const auto closeAll = [&] {
        for (End* e : {&in, &out, &err}) {
            Close(e->child);
            Close(e->parent);
        }
    };
    if (in.failed || out.failed || err.failed) {
        closeAll();
        return;
    }
    const bool outputLikeErrors = launch.output.kind == Stream::Kind::Errors;
    const rlimit core{launch.coreLimit.value_or(0), launch.coreLimit.value_or(0)};
    const Launch& l = launch;

    start_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
        // Only plain system calls from here to exec: the test may run threads.
        if (l.ownGroup) setpgid(0, 0);
        if (l.coreLimit) setrlimit(RLIMIT_CORE, &core);
        if (!l.folder.empty() && chdir(l.folder.c_str()) != 0) _exit(126);
        if (l.sharing && !l.sharing->confineCaller()) _exit(126);
        if (l.defaultSignals) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s = 1; s < NSIG; ++s) std::signal(s, SIG_DFL);
        }
        if (l.niceness != 0) {
            errno = 0;
            (void)!nice(l.niceness);
        }
        if (in.child >= 0) dup2(in.child, 0);
        if (err.child >= 0) dup2(err.child, 2);
        if (out.child >= 0) dup2(out.child, 1);
        else if (outputLikeErrors) dup2(2, 1);
        // The test's descriptors for the streams, in the child (a body runs without an exec to
        // close them).
        for (const End* e : {&in, &out, &err})
            for (int fd : {e->child, e->parent})
                if (fd > 2) close(fd);
        if (l.input.kind == Stream::Kind::Closed) close(0);
        if (l.output.kind == Stream::Kind::Closed) close(1);
        if (l.errors.kind == Stream::Kind::Closed) close(2);
        if (l.beforeExec) {
            if (const char* failed = l.beforeExec()) {
                const int error = errno;
                dprintf(2, "cannot start %s: %s: %s\n", argv[0] ? argv[0] : "the child", failed,
                        strerror(error));
                _exit(125);
            }
        }
        if (l.closeOthers) closefrom(3);
        if (l.body) {
            // The test's own code allocates anyway: its environment is changed in place.
            if (l.cleanEnvironment) clearenv();
            for (const std::string& change : l.env) {
                const auto equals = change.find('=');
                if (equals == std::string::npos) unsetenv(change.c_str());
                else setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
            }
            _exit(l.body());
        }
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    Close(in.child);
    Close(out.child);
    Close(err.child);
    if (pid_ < 0) {
        closeAll();
        return;
    }
    pidfd_ = OpenPidfd(pid_);
    test::MarkRunning(pid_);
    const auto pipeEnd = [](const Stream& s, End& e) {
        return s.kind == Stream::Kind::Pipe ? std::exchange(e.parent, -1) : -1;
    };
    const auto captureEnd = [](const Stream& s, End& e) {
        return s.kind == Stream::Kind::Capture ? std::exchange(e.parent, -1) : -1;
    };
    in_ = pipeEnd(launch.input, in);
    out_ = pipeEnd(launch.output, out);
    err_ = pipeEnd(launch.errors, err);
    outputText_ = captureEnd(launch.output, out);
    errorText_ = captureEnd(launch.errors, err);
    if (launch.errors.kind == Stream::Kind::File) errorFile_ = launch.errors.path;
    if (launch.output.kind == Stream::Kind::File) outputFile_ = launch.output.path;
    if (outputLikeErrors) {
        // What it writes on either is read the same way.
        outputFile_ = errorFile_;
        if (errorText_ >= 0) outputText_ = fcntl(errorText_, F_DUPFD_CLOEXEC, 3);
    }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      in_(std::exchange(other.in_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)),
      errorText_(std::exchange(other.errorText_, -1)),
      outputText_(std::exchange(other.outputText_, -1)),
      errorFile_(std::move(other.errorFile_)),
      outputFile_(std::move(other.outputFile_)),
      ending_(other.ending_),
      buffer_(std::move(other.buffer_)),
      status_(other.status_),
      start_(other.start_),
      end_(other.end_) {}

ChildProcess::~ChildProcess() {
    stop();
    for (int* fd : {&pidfd_, &in_, &out_, &err_, &errorText_, &outputText_}) Close(*fd);
}

std::optional<int> ChildProcess::waitFor(Ms within) {
    if (status_ || pid_ <= 0) return status_;
    const auto deadline = Clock::now() + within;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_ && (WIFEXITED(status) || WIFSIGNALED(status))) {
            noteEnded(status);
            return status_;
        }
        if (r < 0 && errno != EINTR) return std::nullopt;
        const auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        if (pidfd_ >= 0) {
            // Readable the moment the process has ended.
            pollfd p{pidfd_, POLLIN, 0};
            poll(&p, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, Ms(2)));
        }
    }
}

void ChildProcess::noteEnded(int status) {
    if (status_) return;
    end_ = Clock::now();
    status_ = status;
    test::MarkEnded(pid_);
}

void ChildProcess::signal(int number, bool group) const {
    if (pid_ > 0 && !status_) kill(group ? -pid_ : pid_, number);
}

void ChildProcess::stop() {
    if (pid_ <= 0 || status_) return;
    const bool group = ending_ == Ending::TerminateGroup;
    // The process itself too, should it have left its group.
    const auto send = [&](int number) {
        if (group) signal(number, true);
        signal(number);
    };
    if (ending_ != Ending::Kill) {
        send(SIGTERM);
        if (waitFor(Ms(3000))) return;
    }
    send(SIGKILL);
    // Not reaped within that (no child of this process any more): nothing more to do.
    waitFor(Ms(3000));
}

std::optional<std::string> ChildProcess::readLine(Ms within) {
    const auto deadline = Clock::now() + within;
    while (true) {
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        if (out_ < 0) return std::nullopt;
        // Past the limit (or asked with none) what is there already is still read.
        const auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) {
            if (left.count() <= 0) return std::nullopt;
            continue;
        }
        char buf[256];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

std::string ChildProcess::readAll(Ms within) {
    std::string text = std::exchange(buffer_, {});
    const auto deadline = Clock::now() + within;
    while (out_ >= 0) {
        const auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min(left, Ms(50)).count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

bool ChildProcess::input(const std::string& text) {
    if (in_ < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void ChildProcess::closeInput() { Close(in_); }

void ChildProcess::closePipes() {
    for (int* fd : {&in_, &out_, &err_}) Close(*fd);
}

std::string ChildProcess::errors() const {
    if (errorText_ >= 0) return ReadFrom(errorText_);
    return errorFile_.empty() ? std::string() : ReadFile(errorFile_);
}

std::string ChildProcess::output() const {
    if (outputText_ >= 0) return ReadFrom(outputText_);
    return outputFile_.empty() ? std::string() : ReadFile(outputFile_);
}

ChildEnd RunInChild(std::function<int()> body) {
    Launch launch;
    launch.body = std::move(body);
    launch.input = launch.output = Stream::Inherit();
    launch.errors = Stream::Capture();
    launch.ending = Ending::Kill;
    ChildProcess child(std::move(launch));
    if (!child.started()) throw std::runtime_error("fork failed");
    ChildEnd end;
    end.status = child.waitFor(std::chrono::seconds(60)).value_or(-1);
    end.errors = child.errors();
    return end;
}

}  // namespace vexa::test
