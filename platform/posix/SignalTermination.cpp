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
// The first request's signal while an object is installed; 0 before one.
volatile sig_atomic_t gEndingSignal = 0;
// The deadline of endWithin: its timer, its length (0: none) and whether a request started it.
timer_t gDeadlineTimer{};
volatile sig_atomic_t gDeadlineMs = 0;
volatile sig_atomic_t gDeadlineStarted = 0;
// The timer's signal: nothing else in the program uses it.
constexpr int kDeadlineSignal = SIGALRM;

// Only async-signal-safe calls: it runs in the handler too.
void StartDeadline() {
    const int ms = gDeadlineMs;
    if (ms <= 0 || gDeadlineStarted) return;
    gDeadlineStarted = 1;
    itimerspec when{};
    when.it_value.tv_sec = ms / 1000;
    when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    timer_settime(gDeadlineTimer, 0, &when, nullptr);
}

extern "C" void OnTerminationSignal(int signal) {
    const int savedErrno = errno;
    if (gEndingSignal == 0) gEndingSignal = signal;
    StartDeadline();
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a request: nothing is lost by dropping this one.
    const int fd = gWriteEnd;
    if (fd >= 0) (void)!write(fd, &byte, 1);
    errno = savedErrno;
}

// The clean-up did not finish in time: the process ends as the request asked, from whatever
// thread the timer's signal lands on.
extern "C" void OnDeadline(int) {
    // A signal of a timer that was being taken down while it fired.
    if (gDeadlineMs <= 0) return;
    const int signal = gEndingSignal;
    EndBySignal(signal != 0 ? signal : SIGTERM);
}

[[noreturn]] void Fail(const std::string& what) {
    throw Failure(FailureKind::Platform, "cannot watch for termination signals: " + what);
}

}  // namespace

SignalTermination::SignalTermination() {
    if (!QCoreApplication::instance()) Fail("there is no application");
    if (gWriteEnd >= 0) Fail("they are watched already");
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) Fail(std::strerror(errno));
    pipe_[0].reset(ends[0]);
    pipe_[1].reset(ends[1]);
    gWriteEnd = pipe_[1].get();
    gReadEnd = pipe_[0].get();
    gEndingSignal = 0;

    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0].get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { readRequests(); });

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
    if (deadline_) {
        // The timer may have fired just now: its signal is taken here, or by a thread that lets
        // it through to the handler above (which then does nothing), before the earlier action
        // of the signal comes back.
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, kDeadlineSignal);
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &alarm, &before);
        gDeadlineMs = 0;
        timer_delete(deadlineTimer_);
        const timespec now{};
        while (sigtimedwait(&alarm, nullptr, &now) == kDeadlineSignal) {}
        sigaction(kDeadlineSignal, &previousAlarm_, nullptr);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    gDeadlineStarted = 0;
    gEndingSignal = 0;
    gWriteEnd = -1;
    gReadEnd = -1;
    // The notifier, then the pipe, go with the members.
}

std::unique_ptr<TerminationWatch> SignalTermination::watch(std::function<void()> handler) {
    return watches_.add(std::move(handler));
}

int TerminationRequestFd() { return gReadEnd; }

int SignalTermination::endingSignal() const { return gEndingSignal; }

bool SignalTermination::endWithin(int ms) {
    if (!deadline_) {
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = kDeadlineSignal;
        if (timer_create(CLOCK_MONOTONIC, &event, &deadlineTimer_) != 0) return false;
        struct sigaction onDeadline {};
        onDeadline.sa_handler = OnDeadline;
        sigemptyset(&onDeadline.sa_mask);
        if (sigaction(kDeadlineSignal, &onDeadline, &previousAlarm_) != 0) {
            timer_delete(deadlineTimer_);
            return false;
        }
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, kDeadlineSignal);
        pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
        gDeadlineTimer = deadlineTimer_;
        deadline_ = true;
    }
    gDeadlineMs = ms > 0 ? ms : 1;
    // A request that came before counts from now.
    if (gEndingSignal != 0) StartDeadline();
    return true;
}

void EndBySignal(int signal) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // Only a signal whose default action leaves the process running gets here: end as a shell
    // reports a process killed by it.
    _exit(128 + signal);
}

void SignalTermination::readRequests() {
    // Signals that came together are one request.
    unsigned char bytes[64];
    bool any = false;
    for (;;) {
        const ssize_t n = read(pipe_[0].get(), bytes, sizeof bytes);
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
