#include "controls/reschanger/Guardian.h"
#include "platform/kit/HeldErrors.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vexa {
namespace {

// The guardian where the install puts it, with the helper programs (the way there from the
// running program's folder, or an absolute folder), else in the program's own folder, where the
// build tree has it; $VEXASCR_RESTORE before all. Empty: look on PATH. problem: why there is none
// to start, where that is known already.
std::string GuardianProgram(std::string& problem) {
    if (const char* chosen = std::getenv(kGuardianVariable); chosen && *chosen) {
        if (chosen[0] != '/') problem = std::string(kGuardianVariable) + " is not an absolute path";
        return chosen;
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string folder(self, static_cast<std::size_t>(n));
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos) return {};
    folder.resize(slash + 1);
    const std::string helpers = VEXA_GUARDIAN_FROM_PROGRAM;
    for (const std::string& candidate :
         {(helpers.starts_with('/') ? helpers : folder + helpers) + "/" + guardian::kProgram,
          folder + guardian::kProgram})
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    return {};
}

// Keeps our descriptors off 0, 1 and 2, which the child's file actions overwrite.
UniqueFd AboveStandard(UniqueFd fd) {
    if (fd.get() > 2) return fd;
    return UniqueFd(fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
}

// How long a new guardian has to check its order against the display and say that it took it
// on. That takes it a few milliseconds; a server that does not answer for this long would not
// answer the control either.
constexpr auto kReadyWait = std::chrono::seconds(5);

// A guardian that ends this soon after its start, three times in a row, is not started again.
constexpr auto kQuickEnd = std::chrono::seconds(1);
constexpr int kQuickEndsToGiveUp = 3;

// Said once per process, when the display is lowered and no guardian watches it any more.
void SayUnguarded(const std::string& what) {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    WriteNotice(("vexascr: " + what +
                 "; if vexascr ends abnormally, the lowered screen resolution will not be put "
                 "back\n")
                    .c_str());
}

// What a wait status says about a guardian that ended.
std::string Ending(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = sigabbrev_np(signal);
        return "it was killed by signal " + std::to_string(signal) +
               (name ? std::string(" (SIG") + name + ")" : std::string());
    }
    if (WIFEXITED(status)) return "it ended with status " + std::to_string(WEXITSTATUS(status));
    return "it ended";
}

class SpawnSetup {
public:
    explicit SpawnSetup(int input) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_adddup2(&actions_, input, 0);
        posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, 1, 2);
        // Nothing else of ours, above all not the X connection: the server frees the saver's
        // windows only once every copy of its socket is closed.
        posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        posix_spawn_file_actions_addchdir_np(&actions_, "/");
        posix_spawnattr_init(&attributes_);
        // A session of its own: no terminal, and out of reach of signals sent to our group
        // (a Ctrl-C in the terminal must leave it to do its work).
        posix_spawnattr_setflags(
            &attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    int spawn(pid_t& pid, const std::string& nearby, std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!nearby.empty())
            return posix_spawn(&pid, nearby.c_str(), &actions_, &attributes_, argv.data(), environ);
        return posix_spawnp(&pid, guardian::kProgram, &actions_, &attributes_, argv.data(),
                            environ);
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// A guardian for `order`, linked to us by `link`: empty, or the reason it could not be started.
std::string Spawn(const guardian::Order& order, pid_t& pid, UniqueFd& link) {
    std::string problem;
    const std::string program = GuardianProgram(problem);
    if (!problem.empty()) return problem;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::strerror(errno);
    UniqueFd ours = AboveStandard(UniqueFd(ends[0]));
    UniqueFd theirs = AboveStandard(UniqueFd(ends[1]));
    if (!ours || !theirs) return std::strerror(errno);
    std::vector<std::string> arguments{guardian::kProgram};
    for (auto& a : guardian::Arguments(order)) arguments.push_back(std::move(a));
    const int error = SpawnSetup(theirs.get()).spawn(pid, program, arguments);
    theirs.reset();
    if (error != 0) return std::strerror(error);
    link = std::move(ours);
    return {};
}

// Reaps an ended guardian, or one about to end, waiting up to a second: its wait status, or
// nothing when it did not end, or was no child to reap any more (gone: reaped by someone else).
std::optional<int> Reap(pid_t pid, bool* gone = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) {
            if (gone) *gone = true;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

// Ends a guardian that will not do (killed first where it may still run) and says how it ended.
std::string EndGuardian(pid_t pid, bool kill) {
    if (kill) ::kill(pid, SIGKILL);
    bool gone = false;
    std::optional<int> status = Reap(pid, &gone);
    // Only a child not reaped yet is signalled: its number cannot have gone to another process.
    if (!status && !gone && !kill) {
        ::kill(pid, SIGKILL);
        status = Reap(pid, &gone);
    }
    if (status) return Ending(*status);
    return gone ? "it ended" : "it did not end";
}

enum class Heard { Ready, Ended, Other, Silent, Stopped };

// Waits for the ready word on the link of a new guardian; stop (when not -1) cuts the wait short.
Heard AwaitReady(int link, int stop) {
    const auto deadline = std::chrono::steady_clock::now() + kReadyWait;
    std::string heard;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Heard::Silent;
        pollfd watched[2] = {{link, POLLIN, 0}, {stop, POLLIN, 0}};
        const int n = poll(watched, stop >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Heard::Ended;
        if (n == 0) return Heard::Silent;
        if (stop >= 0 && watched[1].revents != 0) return Heard::Stopped;
        char buffer[16];
        const ssize_t got = read(link, buffer, guardian::kReadyWord.size() - heard.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return Heard::Ended;
        heard.append(buffer, static_cast<std::size_t>(got));
        if (!guardian::kReadyWord.starts_with(heard)) return Heard::Other;
        if (heard.size() == guardian::kReadyWord.size()) return Heard::Ready;
    }
}

// One guardian started for `order` and heard to take it on.
struct Started {
    pid_t pid = -1;
    UniqueFd link;
    bool ran = false;      // the program was started (whatever became of it)
    bool stopped = false;  // the wait was cut short: the link stays, as if it were ready
    std::string whyNot;    // empty when it is ready
};

Started StartOne(const guardian::Order& order, int stop) {
    Started s;
    s.whyNot = Spawn(order, s.pid, s.link);
    if (!s.whyNot.empty()) return s;
    s.ran = true;
    const Heard heard = AwaitReady(s.link.get(), stop);
    if (heard == Heard::Ready) return s;
    if (heard == Heard::Stopped) {
        s.stopped = true;
        return s;
    }
    s.link.reset();
    s.whyNot = EndGuardian(s.pid, heard != Heard::Ended);
    if (heard == Heard::Silent)
        s.whyNot = "it did not say within " + std::to_string(kReadyWait.count()) +
                   " s that it was ready; " + s.whyNot;
    if (heard == Heard::Other) s.whyNot = "it said something else than that it was ready";
    return s;
}

}  // namespace

std::unique_ptr<Guardian> Guardian::Start(const guardian::Order& order, std::string& whyNot) {
    Started started = StartOne(order, -1);
    if (!started.whyNot.empty()) {
        whyNot = started.whyNot;
        return nullptr;
    }
    return std::unique_ptr<Guardian>(new Guardian(order, started.pid, std::move(started.link)));
}

Guardian::Guardian(const guardian::Order& order, pid_t pid, UniqueFd link)
    : order_(order), pid_(pid), link_(std::move(link)) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    stop_[0].reset(ends[0]);
    stop_[1].reset(ends[1]);
    watcher_ = std::thread([this] { watch(); });
}

Guardian::~Guardian() { close(); }

pid_t Guardian::pid() const {
    std::lock_guard held(lock_);
    return pid_;
}

// A guardian that is killed before us would leave a later death of ours unguarded: the moment
// its end of the link closes (it only ever wrote the ready word), a new one takes its place with
// the same order.
void Guardian::watch() {
    int quickEnds = 0;
    auto started = std::chrono::steady_clock::now();
    for (;;) {
        pollfd watched[2] = {{stop_[0].get(), POLLIN, 0}, {-1, POLLIN | POLLRDHUP, 0}};
        {
            std::lock_guard held(lock_);
            watched[1].fd = link_.get();
        }
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[0].revents != 0) return;
        if (watched[1].revents == 0) continue;

        std::lock_guard held(lock_);
        link_.reset();
        const std::optional<int> status = Reap(pid_);
        std::string seen = status ? Ending(*status) : "it closed its end of the link";
        // One that ends as soon as it starts (a broken install, or someone who kills each one
        // as it comes) is not started for ever.
        quickEnds = std::chrono::steady_clock::now() - started < kQuickEnd ? quickEnds + 1 : 0;
        for (;;) {
            if (quickEnds >= kQuickEndsToGiveUp) {
                SayUnguarded(std::string(guardian::kProgram) + " no longer runs: " + seen +
                             " as soon as it started, " + std::to_string(quickEnds) +
                             " times in a row");
                return;
            }
            Started next = StartOne(order_, stop_[0].get());
            if (!next.ran) {
                SayUnguarded(std::string("cannot start a new ") + guardian::kProgram + " (" +
                             next.whyNot + ")");
                return;
            }
            pid_ = next.pid;
            if (next.stopped) {
                link_ = std::move(next.link);
                return;
            }
            if (next.whyNot.empty()) {
                link_ = std::move(next.link);
                started = std::chrono::steady_clock::now();
                break;
            }
            seen = next.whyNot;
            ++quickEnds;
        }
    }
}

void Guardian::stopWatching() {
    if (watcher_.joinable()) {
        (void)!write(stop_[1].get(), "x", 1);
        watcher_.join();
    }
    for (UniqueFd& fd : stop_) fd.reset();
}

void Guardian::release() {
    stopWatching();
    if (!link_) return;
    // MSG_NOSIGNAL: a guardian that is already gone must not take us down with SIGPIPE.
    (void)send(link_.get(), guardian::kReleaseWord.data(), guardian::kReleaseWord.size(),
               MSG_NOSIGNAL);
    close();
}

void Guardian::close() {
    stopWatching();
    if (!link_) return;
    link_.reset();
    // It ends at once once released; reap it so that it leaves no zombie behind. Should it take
    // longer, whoever inherits it reaps it after we are gone.
    Reap(pid_);
}

}  // namespace vexa
