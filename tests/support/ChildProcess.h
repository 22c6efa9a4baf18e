#pragma once
// A program started by a test and watched from outside: its arguments and environment, where
// its standard streams go, when it ended and how; stopped and reaped at the end of the test
// whatever happens. Every folder's runner is a thin layer over this one.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {

class BusyProcessor;

// Where one standard stream of the child goes.
struct Stream {
    enum class Kind {
        Inherit,  // the test's own
        Null,     // /dev/null
        Closed,   // no descriptor at all
        Pipe,     // a pipe to the test: input(), readLine(), readAll(), or its descriptor
        Capture,  // kept in memory of the kernel's: errors() / output() read it at any time
        File,     // a file: truncated, or appended to
        Given,    // a descriptor of the test's (one end of a socket pair), which the test keeps
        Errors,   // standard output only: wherever standard error goes
    };
    Kind kind = Kind::Inherit;
    std::string path;  // File: the file, or another file to open (/dev/full)
    bool append = false;
    int fd = -1;  // Given

    static Stream Inherit() { return {}; }
    static Stream Null() { return Of(Kind::Null); }
    static Stream Closed() { return Of(Kind::Closed); }
    static Stream Pipe() { return Of(Kind::Pipe); }
    static Stream Capture() { return Of(Kind::Capture); }
    static Stream File(std::string path, bool append = false) {
        Stream s = Of(Kind::File);
        s.path = std::move(path);
        s.append = append;
        return s;
    }
    static Stream Given(int fd) {
        Stream s = Of(Kind::Given);
        s.fd = fd;
        return s;
    }
    static Stream Errors() { return Of(Kind::Errors); }

private:
    static Stream Of(Kind kind) {
        Stream s;
        s.kind = kind;
        return s;
    }
};

// How a child that still runs is ended when its ChildProcess goes (or stop() is called).
enum class Ending {
    Terminate,       // SIGTERM, then SIGKILL if it does not end within three seconds
    TerminateGroup,  // the same, to its whole process group (it must have its own)
    Kill,            // SIGKILL at once
};

struct Launch {
    // args[0] is a path, or a bare name looked up in PATH.
    std::vector<std::string> args;
    // Instead of a program: code of the test run in the child (a fork of the test, its threads
    // left behind), which ends with the status it returns.
    std::function<int()> body;
    // "NAME=value" sets, "NAME" removes; the rest of the test's environment is kept unless
    // cleanEnvironment.
    std::vector<std::string> env;
    bool cleanEnvironment = false;
    std::string folder;                      // working folder; the test's own when empty
    const BusyProcessor* sharing = nullptr;  // every thread of the child on that processor
    bool ownGroup = false;                   // a process group of its own
    bool defaultSignals = false;             // every signal at its default, none blocked
    int niceness = 0;                        // added to the test's own, as `nice -n` does
    std::optional<rlim_t> coreLimit;         // RLIMIT_CORE, soft and hard
    bool closeOthers = false;                // no descriptor of the test's beyond 0, 1 and 2
    Stream input = Stream::Null();
    Stream output = Stream::Null();
    Stream errors = Stream::Inherit();
    Ending ending = Ending::Terminate;
    // Run in the child just before exec (after the streams are in place): where a folder's
    // runner needs namespaces, another user, or tracing. It must not allocate; it returns null,
    // or the step that failed, which goes to standard error with errno's text before the child
    // ends with status 125.
    std::function<const char*()> beforeExec;
};

class ChildProcess {
public:
    explicit ChildProcess(Launch launch);
    // args[0] looked up in PATH, display as its DISPLAY, its standard output a pipe.
    ChildProcess(const std::vector<std::string>& args, const std::string& display);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool ended() const { return status_.has_value(); }
    std::chrono::steady_clock::time_point startTime() const { return start_; }
    // When waitFor saw it end (at once: it watches the process's descriptor).
    std::chrono::steady_clock::time_point endTime() const { return end_; }

    // The wait status once the child has ended within `within`; nullopt while it still runs
    // (or when it is no child of this process any more).
    std::optional<int> waitFor(std::chrono::milliseconds within);
    // For a runner that reaps the child itself (a tracer): the status it saw end the child.
    void noteEnded(int status);
    // Sends a signal while it runs (to its group: group).
    void signal(int number, bool group = false) const;
    // Ends it as Launch::ending says, and reaps it.
    void stop();

    // Standard output through a pipe: the next line without its newline (nullopt at the end of
    // output or at the limit), or all of it until its end or the limit.
    std::optional<std::string> readLine(std::chrono::milliseconds within);
    std::string readAll(std::chrono::milliseconds within);
    // Standard input through a pipe: whether all of text was written.
    bool input(const std::string& text);
    void closeInput();
    // Closes the test's ends of every pipe: the child sees its input end, and writes to a
    // broken pipe.
    void closePipes();
    // The test's ends of the pipes, for a test that polls them itself; -1 where there is none.
    int inputFd() const { return in_; }
    int outputFd() const { return out_; }
    int errorFd() const { return err_; }

    // What the child wrote so far on a captured (or file) standard error, standard output.
    std::string errors() const;
    std::string output() const;

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;     // pipes
    int errorText_ = -1, outputText_ = -1;  // captures
    std::string errorFile_, outputFile_;
    Ending ending_ = Ending::Terminate;
    std::string buffer_;
    std::optional<int> status_;
    std::chrono::steady_clock::time_point start_{}, end_{};
};

// How a body of test code run in a forked child ended (its wait status, -1 when it did not end
// within a minute) and what it wrote on its standard error; its other streams are the test's.
struct ChildEnd {
    int status = 0;
    std::string errors;
};
ChildEnd RunInChild(std::function<int()> body);

}  // namespace vexa::test
