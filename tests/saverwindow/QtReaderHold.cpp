/*
 * Stops one thread of the process inside a signal handler and lets it go on when told. The
 * constructor finds the thread by name, signals it and waits for the handler's 'h'. release(),
 * called directly or from the thread releaseAfter() starts, writes the byte the handler blocks on,
 * and the handler answers 'd'. The destructor waits for that before it restores the former signal
 * action.
 */
#include "tests/saverwindow/QtReaderHold.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexa::test {
namespace {

constexpr int kHoldSignal = SIGUSR2;
// The pipes of the hold now; one hold at a time.
int gHeldWrite = -1;
int gReleaseRead = -1;

// Breaks into the thread at an arbitrary point, so it calls only the async-signal-safe read and
// write and puts errno back.
void HoldHere(int) {
    const int saved = errno;
    char byte = 'h';
    (void)!::write(gHeldWrite, &byte, 1);
    while (::read(gReleaseRead, &byte, 1) < 0 && errno == EINTR) {}
    byte = 'd';
    (void)!::write(gHeldWrite, &byte, 1);
    errno = saved;
}

// The thread of this process named name; -1 when there is none.
pid_t ThreadNamed(const std::string& name) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return -1;
    pid_t found = -1;
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) found = std::stoi(entry->d_name);
    }
    ::closedir(tasks);
    return found;
}

bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

}  // namespace

QtReaderHold::QtReaderHold() {
    reader_ = ThreadNamed("QXcbEventQueue");
    if (reader_ < 0 || ::pipe2(held_, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0) return;
    // Set before the signal goes out, since the handler uses both at once.
    gHeldWrite = held_[1];
    gReleaseRead = release_[0];
    struct sigaction action {};
    action.sa_handler = HoldHere;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(kHoldSignal, &action, &former_) != 0) return;
    // A signal sent to the whole process could land on another thread.
    if (::syscall(SYS_tgkill, ::getpid(), reader_, kHoldSignal) != 0) return;
    signalled_ = true;
    char byte = 0;
    holding_ = Readable(held_[0], 5000) && ::read(held_[0], &byte, 1) == 1 && byte == 'h';
}

QtReaderHold::~QtReaderHold() {
    if (releaser_.joinable()) releaser_.join();
    release();
    // The handler is out before its pipes close, or it could read another file that took
    // the number.
    char byte = 0;
    if (signalled_) {
        // Also skips an 'h' left unread when the constructor's wait timed out.
        while (Readable(held_[0], 5000) && ::read(held_[0], &byte, 1) == 1 && byte != 'd') {}
        ::sigaction(kHoldSignal, &former_, nullptr);
    }
    for (int fd : {held_[0], held_[1], release_[0], release_[1]})
        if (fd >= 0) ::close(fd);
}

void QtReaderHold::release() {
    // The exchange lets one caller through, so a single byte is written even if two threads call.
    if (!signalled_ || released_.exchange(true)) return;
    const char byte = 'r';
    (void)!::write(release_[1], &byte, 1);
}

void QtReaderHold::releaseAfter(std::chrono::milliseconds delay) {
    // Once per hold: assigning over a joinable std::thread terminates the program.
    releaser_ = std::thread([this, delay] {
        std::this_thread::sleep_for(delay);
        release();
    });
}

}  // namespace vexa::test
