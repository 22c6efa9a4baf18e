#include "platform/posix/SignalTermination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

#include "core/Failure.h"

namespace vexa::posix {
namespace {

// The write end for the handler; -1 while no object is installed.
volatile sig_atomic_t gWriteEnd = -1;
int gReadEnd = -1;

extern "C" void OnTerminationSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a request: nothing is lost by dropping this one.
    const int fd = gWriteEnd;
    if (fd >= 0) (void)!write(fd, &byte, 1);
    errno = savedErrno;
}

[[noreturn]] void Fail(const std::string& what) {
    throw Failure(FailureKind::Platform, "cannot watch for termination signals: " + what);
}

}  // namespace

SignalTermination::SignalTermination() {
    if (!QCoreApplication::instance()) Fail("there is no application");
    if (gWriteEnd >= 0) Fail("they are watched already");
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) Fail(std::strerror(errno));
    gWriteEnd = pipe_[1];
    gReadEnd = pipe_[0];

    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { readRequests(); });

    sigset_t unblock;
    sigemptyset(&unblock);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction now {};
        if (sigaction(kSignals[i], nullptr, &now) != 0) continue;
        // Whoever started the program asked for the signal to be ignored (nohup, a background
        // job of a script): it is not a request from them.
        if (now.sa_handler == SIG_IGN) continue;
        struct sigaction ours {};
        ours.sa_handler = OnTerminationSignal;
        sigemptyset(&ours.sa_mask);
        // Restarted calls: Xlib's and Qt's reads and writes go on; the notifier does the rest.
        ours.sa_flags = SA_RESTART;
        if (sigaction(kSignals[i], &ours, &previous_[i]) == 0) installed_[i] = true;
        sigaddset(&unblock, kSignals[i]);
    }
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

SignalTermination::~SignalTermination() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (installed_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
    gWriteEnd = -1;
    gReadEnd = -1;
    delete notifier_;
    close(pipe_[0]);
    close(pipe_[1]);
}

std::unique_ptr<TerminationWatch> SignalTermination::watch(std::function<void()> handler) {
    return watches_.add(std::move(handler));
}

int TerminationRequestFd() { return gReadEnd; }

void SignalTermination::readRequests() {
    // Signals that came together are one request.
    unsigned char bytes[64];
    bool any = false;
    for (;;) {
        const ssize_t n = read(pipe_[0], bytes, sizeof bytes);
        if (n > 0) {
            any = true;
            lastSignal_ = bytes[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (!any) return;
    if (!watches_.deliver()) QCoreApplication::exit(0);
}

}  // namespace vexa::posix
