#include "controls/reschanger/Guardian.h"

#include <fcntl.h>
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

// The guardian in the running program's folder, where the build and the install put it.
std::string ProgramBeside() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string path(self, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    path.resize(slash + 1);
    path += guardian::kProgram;
    return access(path.c_str(), X_OK) == 0 ? path : std::string{};
}

// Keeps our descriptors off 0, 1 and 2, which the child's file actions overwrite.
int AboveStandard(int fd) {
    if (fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

void SayOnce(int error) {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    std::fprintf(stderr,
                 "vexascr: cannot start %s (%s); if vexascr ends abnormally, a lowered screen "
                 "resolution will not be put back\n",
                 guardian::kProgram, std::strerror(error));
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
        posix_spawnattr_setflags(&attributes_,
                                 POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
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

    int spawn(pid_t& pid, const std::string& beside, std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!beside.empty())
            return posix_spawn(&pid, beside.c_str(), &actions_, &attributes_, argv.data(), environ);
        return posix_spawnp(&pid, guardian::kProgram, &actions_, &attributes_, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

std::unique_ptr<Guardian> Guardian::Start(const guardian::Order& order) {
    int link[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0) {
        SayOnce(errno);
        return nullptr;
    }
    const int ours = AboveStandard(link[0]);
    const int theirs = AboveStandard(link[1]);
    if (ours < 0 || theirs < 0) {
        const int error = errno;
        if (ours >= 0) ::close(ours);
        if (theirs >= 0) ::close(theirs);
        SayOnce(error);
        return nullptr;
    }
    std::vector<std::string> arguments{guardian::kProgram};
    for (auto& a : guardian::Arguments(order)) arguments.push_back(std::move(a));
    pid_t pid = -1;
    const int error = SpawnSetup(theirs).spawn(pid, ProgramBeside(), arguments);
    ::close(theirs);
    if (error != 0) {
        ::close(ours);
        SayOnce(error);
        return nullptr;
    }
    return std::unique_ptr<Guardian>(new Guardian(pid, ours));
}

Guardian::~Guardian() { close(); }

void Guardian::release() {
    if (link_ < 0) return;
    // MSG_NOSIGNAL: a guardian that is already gone must not take us down with SIGPIPE.
    (void)send(link_, guardian::kReleaseWord.data(), guardian::kReleaseWord.size(), MSG_NOSIGNAL);
    close();
}

void Guardian::close() {
    if (link_ < 0) return;
    ::close(link_);
    link_ = -1;
    // It ends at once once released; reap it so that it leaves no zombie behind. Should it take
    // longer, whoever inherits it reaps it after we are gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t r = waitpid(pid_, nullptr, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace vexa
