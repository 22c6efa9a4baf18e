/*
 * Starts the program under test in scratch folders, steers it and clears up after it.
 * ProgramLaunch turns a Scratch and the run options into a launch, and Program carries it out; for
 * a traced run it also takes the first stop, on which stopAtSyscall and detach depend. FakeDisplay
 * claims a display number and answers on it from a thread of its own, which a pipe tells to stop.
 * The remaining functions run shell commands, send the key that ends a run, and find processes
 * through /proc and wait for them to end.
 */
#include "tests/reliability/Harness.h"

#include "tests/support/Poll.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace vexa::reliability {

// The variable counts only when it begins with a positive number: "12x" gives 12, while "abc", "0"
// and "-3" fall back to the usual count.
int Rounds(int usual) {
    if (const char* v = std::getenv("VEXA_RELIABILITY_ROUNDS")) {
        const int n = std::atoi(v);
        if (n > 0) return n;
    }
    return usual;
}

Scratch::Scratch() {
    if (!folder_.ok()) return;
    fs::create_directories(config() / "vexascr");
    fs::create_directories(runtime());
    // Owner-only access is what the XDG rules ask of a runtime folder.
    fs::permissions(runtime(), fs::perms::owner_all);
    fs::create_directories(work());
}

std::vector<std::string> Scratch::coreFiles() const {
    std::vector<std::string> found;
    std::error_code ignored;
    // With the error code, a folder that cannot be opened yields an empty range instead of an
    // exception.
    for (const auto& e : fs::directory_iterator(work(), ignored)) {
        const std::string name = e.path().filename();
        if (name.rfind("core", 0) == 0) found.push_back(name);
    }
    return found;
}

std::string ProgramPath(const std::string& name) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink adds no terminating zero, so the length has to come from its result. If it fails
    // the path is empty, rfind gives npos, npos + 1 wraps to 0, and the bare name is returned.
    const std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + name;
}

namespace {

test::Launch ProgramLaunch(const std::vector<std::string>& args, const Scratch& scratch,
                           const std::string& display, const RunOptions& options, int run) {
    test::Launch launch;
    // The launcher's words come first, so that it receives the program's path and arguments as its
    // own: valgrind, its options, vexascr, /S.
    launch.args = options.launcher;
    launch.args.push_back(ProgramPath("vexascr"));
    launch.args.insert(launch.args.end(), args.begin(), args.end());
    // The user's own settings, display and Qt platform never reach the program.
    launch.env = {"QT_QPA_PLATFORM", "DISPLAY=" + display,
                  "XDG_CONFIG_HOME=" + scratch.config().string(),
                  "XDG_RUNTIME_DIR=" + scratch.runtime().string()};
    launch.env.insert(launch.env.end(), options.env.begin(), options.env.end());
    launch.folder = scratch.work().string();
    launch.ownGroup = true;
    launch.coreLimit = options.coreDumps ? RLIM_INFINITY : 0;
    // Nothing of the test's: a user's shell gives a program its three standard descriptors
    // alone, and under a low descriptor limit every one more counts.
    launch.closeOthers = true;
    if (options.standardClosed) {
        launch.input = launch.output = launch.errors = test::Stream::Closed();
    } else {
        // The run number keeps apart the output of several programs sharing one Scratch: errors.1,
        // errors.2 and so on.
        launch.errors =
            test::Stream::File((scratch.work() / ("errors." + std::to_string(run))).string());
    }
    launch.ending = test::Ending::Kill;
    // Runs in the child. PTRACE_TRACEME makes the parent its tracer, so the execve that follows
    // stops the child with SIGTRAP before the new program runs an instruction.
    if (options.traced)
        launch.beforeExec = []() -> const char* {
            return ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? nullptr : "PTRACE_TRACEME";
        };
    return launch;
}

}  // namespace

Program::Program(const std::vector<std::string>& args, const Scratch& scratch,
                 const std::string& display, RunOptions options)
    : process_(ProgramLaunch(args, scratch, display, options, ++runs_)) {
    if (!process_.started() || !options.traced) return;
    // Stopped by its execve; every later stop of its main thread is a system call's.
    int status = 0;
    if (waitpid(pid(), &status, 0) == pid() && WIFSTOPPED(status)) {
        traced_ = true;
        // TRACESYSGOOD sets bit 0x80 in the signal of system call stops, which stopAtSyscall
        // relies on. EXITKILL kills the program if the tracer goes away, so none is left hanging
        // in a stop.
        ptrace(PTRACE_SETOPTIONS, pid(), nullptr,
               reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    } else if (WIFEXITED(status) || WIFSIGNALED(status)) {
        // This waitpid has already reaped the child, so its status must be handed over here; no
        // later wait could get it.
        process_.noteEnded(status);
    }
}

// The stop and call counts are members, so a second call continues from where the first left the
// program. ptrace accepts requests from the tracing thread alone, so this and detach must run on
// that thread.
bool Program::stopAtSyscall(long n) {
    int pass = 0;  // a signal to hand on
    while (traced_ && !ended()) {
        if (ptrace(PTRACE_SYSCALL, pid(), nullptr,
                   reinterpret_cast<void*>(static_cast<long>(pass))) != 0)
            return false;
        pass = 0;
        int status = 0;
        if (waitpid(pid(), &status, 0) != pid()) return false;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            process_.noteEnded(status);
            return false;
        }
        if (!WIFSTOPPED(status)) continue;
        // SIGTRAP is 5, so a system call stop reads 0x85, while a plain SIGTRAP reads 5 and is
        // treated as a signal.
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            // Entries and exits alternate; entries are the odd stops.
            if (++stops_ % 2 == 0) continue;
            // On x86-64 orig_rax holds the number of the call being entered. Once a clone has been
            // seen, the registers are not read again.
            if (!threaded_) {
                user_regs_struct regs{};
                ptrace(PTRACE_GETREGS, pid(), nullptr, &regs);
                threaded_ = regs.orig_rax == SYS_clone || regs.orig_rax == SYS_clone3;
            }
            // The clone itself is counted as 1, so n = 3 holds the program at the second call
            // after it.
            if (threaded_ && ++counted_ >= n) return true;
        } else {
            // The tracer intercepts the signal; unless it goes along with the next PTRACE_SYSCALL,
            // the program never receives it.
            pass = WSTOPSIG(status);
        }
    }
    return false;
}

void Program::detach() {
    if (!traced_ || ended()) return;
    ptrace(PTRACE_DETACH, pid(), nullptr, nullptr);
    traced_ = false;
}

unsigned long MakeWindow(XClient& look, int width, int height) {
    test::NewWindow window;
    window.where = {0, 0, width, height};
    window.title = "vexa reliability host";
    window.waitViewable = false;
    return look.makeWindow(window);
}

// Atomic because the serving thread raises the count while the test's thread reads it.
struct FakeDisplay::Shared {
    std::atomic<int> accepted{0};
};

FakeDisplay::FakeDisplay(Talk talk) : talk_(talk), shared_(std::make_shared<Shared>()) {
    for (int n = 300; n < 1000 && number_ < 0; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        // O_EXCL makes the claim atomic: if the file exists, another server holds the number and
        // the next one is tried.
        const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0) continue;
        // As an X server writes it, so that a server starting now passes this number by.
        const std::string pid = std::to_string(getpid());
        // The pid is padded to ten characters plus a newline: 1234 gets six spaces before it. The
        // min keeps the unsigned subtraction from wrapping.
        const std::string text =
            std::string(10 - std::min<std::size_t>(10, pid.size()), ' ') + pid + "\n";
        (void)!write(fd, text.data(), text.size());
        close(fd);

        sockaddr_un local{};
        local.sun_family = AF_UNIX;
        std::snprintf(local.sun_path, sizeof local.sun_path, "/tmp/.X11-unix/X%d", n);
        sockaddr_in tcp{};
        tcp.sin_family = AF_INET;
        tcp.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
        tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int u = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int t = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A number is taken only if both sockets bind and listen; otherwise the descriptors and
        // the lock file are given up and the search goes on.
        if (u >= 0 && t >= 0 && bind(u, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
            bind(t, reinterpret_cast<sockaddr*>(&tcp), sizeof tcp) == 0 && listen(u, 64) == 0 &&
            listen(t, 64) == 0) {
            number_ = n;
            unixSocket_ = u;
            tcpSocket_ = t;
            break;
        }
        if (u >= 0) close(u);
        if (t >= 0) close(t);
        unlink(lock.c_str());
    }
    if (number_ < 0 || pipe2(stop_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { serve(); });
}

// The byte wakes the thread's poll, and the join comes before the closes so that the thread never
// uses a closed descriptor. The lock file goes last, so the number is not offered to others while
// its socket path still exists.
FakeDisplay::~FakeDisplay() {
    if (thread_.joinable()) {
        (void)!write(stop_[1], "x", 1);
        thread_.join();
    }
    for (int fd : {unixSocket_, tcpSocket_, stop_[0], stop_[1]})
        if (fd >= 0) close(fd);
    if (number_ >= 0) {
        unlink(("/tmp/.X11-unix/X" + std::to_string(number_)).c_str());
        unlink(("/tmp/.X" + std::to_string(number_) + "-lock").c_str());
    }
}

std::string FakeDisplay::name() const { return ":" + std::to_string(number_); }
std::string FakeDisplay::tcpName() const { return "127.0.0.1:" + std::to_string(number_); }
int FakeDisplay::accepted() const { return shared_->accepted.load(); }

// Only this thread touches the client list. The poll has no timeout, so the loop sleeps until a
// connection, a writable client or the stop pipe wakes it.
void FakeDisplay::serve() {
    std::vector<int> clients;
    // Not X: bytes of a fixed pseudo-random run whose first byte claims a successful set-up, so
    // that the client believes it and reads on.
    std::vector<unsigned char> garbage(1 << 16);
    std::uint32_t x = 12345;
    for (auto& b : garbage) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 24);
    garbage[0] = 1;
    for (;;) {
        std::vector<pollfd> fds = {
            {stop_[0], POLLIN, 0}, {unixSocket_, POLLIN, 0}, {tcpSocket_, POLLIN, 0}};
        // Silent clients are not watched here, so one that leaves is dropped when something else
        // next wakes the loop.
        if (talk_ == Talk::Garbage)
            for (int c : clients) fds.push_back({c, POLLOUT, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if (fds[0].revents) break;
        for (int i : {1, 2}) {
            if (!(fds[i].revents & POLLIN)) continue;
            // Non-blocking, so that a client that stops reading cannot hold up the loop or the
            // join in the destructor.
            const int c = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c < 0) continue;
            ++shared_->accepted;
            clients.push_back(c);
        }
        // Walks the polled entries, not the client list, which may just have grown; a new client
        // gets its first bytes on the next pass. MSG_NOSIGNAL keeps a vanished client from killing
        // the test with SIGPIPE.
        for (std::size_t i = 3; i < fds.size(); ++i)
            if (fds[i].revents & POLLOUT)
                (void)!send(fds[i].fd, garbage.data(), garbage.size(), MSG_NOSIGNAL);
        // A client that went away is dropped; what the others send is never read.
        std::erase_if(clients, [](int c) {
            pollfd p{c, POLLRDHUP, 0};
            // A zero timeout only samples the state. Closing inside the predicate works because it
            // is applied exactly once to each client.
            if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                close(c);
                return true;
            }
            return false;
        });
    }
    for (int c : clients) close(c);
}

int RunOnDisplay(const std::string& display, const std::string& command) {
    // Exported rather than put before the command, so that it holds for every part of a compound
    // command. The display must contain no single quote.
    const std::string line = "export DISPLAY='" + display + "'; " + command;
    const int status = std::system(line.c_str());
    // A shell ended by a signal gives -1 too; a command the shell cannot find gives its usual 127.
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool CommandExists(const std::string& name) {
    const std::string line = "command -v '" + name + "' >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

::testing::AssertionResult PressKey(const std::string& display) {
    return test::Xdotool(display, {"key", "a"});
}

// Each pass waits up to poll for the end, then looks for the window, so poll also bounds how late
// the window is noticed. The shown flag limits it to one key press. The deadline is checked
// between passes, so the last pass may run slightly beyond it.
KeyedEnd EndWithAKeyOnceShown(Program& saver, XClient& look, const std::string& display,
                              const std::string& caption, std::chrono::milliseconds poll) {
    KeyedEnd end;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!end.status && std::chrono::steady_clock::now() < deadline) {
        end.status = saver.wait(poll);
        if (!end.status && !end.shown && look.viewableTopLevelNamed(caption) != 0) {
            end.shown = true;
            std::this_thread::sleep_for(300ms);
            PressKey(display);
        }
    }
    return end;
}

// Orphaned descendants are then reparented here, which lets waitpid in AllEnd reap them. It must
// be called before their parent ends.
void AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

std::vector<pid_t> GuardiansFor(const std::string& display) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Keeps entries that are a number throughout, which are the processes; "self" and "12x"
        // are passed over.
        if (pid <= 0 || !end || *end) continue;
        // A process that has ended meanwhile, or is a zombie, yields no arguments and so fails the
        // size check below.
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(in, arg, '\0')) args.push_back(arg);
        if (args.size() >= 2 && args[0].ends_with("vexascr-restore") && args[1] == display)
            found.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return found;
}

bool AllEnd(const std::vector<pid_t>& pids, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    std::vector<pid_t> left = pids;
    while (!left.empty()) {
        for (auto it = left.begin(); it != left.end();) {
            // Gives 0 while a child still runs, and its pid once, when it is reaped; it is then
            // erased at once, since asking again would fail.
            const pid_t r = waitpid(*it, nullptr, WNOHANG);
            // Not ours (ECHILD): it has ended when it is gone or a zombie of someone else's.
            bool gone = r == *it;
            if (r < 0 && errno == ECHILD) {
                std::ifstream stat("/proc/" + std::to_string(*it) + "/stat");
                std::string text;
                // The name in parentheses may itself hold spaces or brackets, so the state is
                // found from the last one: in "42 (a b) Z 1" that is at 7, and the state at 9.
                gone = !std::getline(stat, text) || text.substr(text.rfind(')') + 2, 1) == "Z";
            }
            it = gone ? left.erase(it) : it + 1;
        }
        if (left.empty()) return true;
        // Checked after a full pass, so even a zero time limit looks at each process once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace vexa::reliability
