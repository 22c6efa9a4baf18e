#include "controls/reschanger/Guardian.h"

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
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vexa {
namespace {

#ifndef VEXA_GUARDIAN_FROM_PROGRAM
#define VEXA_GUARDIAN_FROM_PROGRAM "../libexec/vexascr"
#endif

// The guardian where the install puts it, with the helper programs (the way there from the
// running program's folder, or an absolute folder), else in the program's own folder, where the
// build tree has it.
std::string ProgramNearby() {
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

void SayOnce(const char* reason) {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    std::fprintf(stderr,
                 "vexascr: cannot start %s (%s); if vexascr ends abnormally, a lowered screen "
                 "resolution will not be put back\n",
                 guardian::kProgram, reason);
}
void SayOnce(int error) { SayOnce(std::strerror(error)); }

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

// A guardian for `order`, linked to us by `link`: 0, or the reason it could not be started.
int Spawn(const guardian::Order& order, pid_t& pid, UniqueFd& link) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return errno;
    UniqueFd ours = AboveStandard(UniqueFd(ends[0]));
    UniqueFd theirs = AboveStandard(UniqueFd(ends[1]));
    if (!ours || !theirs) return errno;
    std::vector<std::string> arguments{guardian::kProgram};
    for (auto& a : guardian::Arguments(order)) arguments.push_back(std::move(a));
    const int error = SpawnSetup(theirs.get()).spawn(pid, ProgramNearby(), arguments);
    theirs.reset();
    if (error != 0) return error;
    link = std::move(ours);
    return 0;
}

// Reaps an ended guardian, or one about to end, waiting up to a second.
void Reap(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

std::unique_ptr<Guardian> Guardian::Start(const guardian::Order& order) {
    pid_t pid = -1;
    UniqueFd link;
    if (const int error = Spawn(order, pid, link); error != 0) {
        SayOnce(error);
        return nullptr;
    }
    return std::unique_ptr<Guardian>(new Guardian(order, pid, std::move(link)));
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
// its end of the link closes (it never writes), a new one takes its place with the same order.
void Guardian::watch() {
    int quickDeaths = 0;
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
        Reap(pid_);
        // One that dies as soon as it starts (a broken install) is not started for ever.
        const auto now = std::chrono::steady_clock::now();
        quickDeaths = now - started < std::chrono::seconds(1) ? quickDeaths + 1 : 0;
        if (quickDeaths >= 3) {
            SayOnce("it ends as soon as it starts");
            return;
        }
        if (const int error = Spawn(order_, pid_, link_); error != 0) {
            SayOnce(error);
            return;
        }
        started = now;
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
