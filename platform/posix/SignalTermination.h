#pragma once
// Termination requests from the signals SIGTERM, SIGINT and SIGHUP.
//
// The signal handler only writes one byte into a pipe (the self-pipe pattern: async-signal-safe,
// and right from any thread that the signal lands on); a socket notifier in Qt's event loop reads
// the pipe and hands the request to the newest watch. So a request is handled wherever events
// are: in the saver loop's pass once per frame, in the event loop, in a modal dialog's loop.
// With no watch, the request ends every Qt event loop (QCoreApplication::exit(0)).
//
// A signal that was ignored when the program started (nohup ignores SIGHUP) stays ignored; one
// that was blocked is unblocked for this thread. The previous handlers come back when the object
// goes. One object per process at a time; needs a QCoreApplication.
//
// Once its clean-up is done, a program asked to end by one of these signals ends by it
// (EndBySignal), as Unix programs do: whoever waits for it (a shell, XScreenSaver) then sees a
// normal end on that signal rather than an exit status.
#include <csignal>
#include <ctime>
#include <functional>
#include <memory>

#include "platform/Termination.h"
#include "platform/kit/UniqueFd.h"

class QSocketNotifier;

namespace vexa::posix {

// The read end of the request pipe while a SignalTermination exists, else -1. A wait can watch it
// to end as soon as a request comes; reading it is left to the request's own handling.
int TerminationRequestFd();

// Ends the process by signal with the signal's default action (for SIGTERM, SIGINT and SIGHUP:
// ended, no core), whatever handler or mask the signal has now. Safe in a signal handler and on
// any thread.
[[noreturn]] void EndBySignal(int signal);

class SignalTermination final : public TerminationRequests {
public:
    // Throws Failure(Platform) without a QCoreApplication, when another one exists, or when the
    // pipe cannot be made.
    SignalTermination();
    ~SignalTermination() override;
    SignalTermination(const SignalTermination&) = delete;
    SignalTermination& operator=(const SignalTermination&) = delete;

    std::unique_ptr<TerminationWatch> watch(std::function<void()> handler) override;

    // The signal of the last request handled, 0 before the first.
    int lastSignal() const { return lastSignal_; }
    // The signal of the first request that arrived while this object was installed, whether it
    // has been handled yet or not; 0 while none has. The program ends by it after its clean-up.
    int endingSignal() const;

    // From now on a request ends the process by its signal (EndBySignal) at the latest ms after
    // it arrived, whatever the program is waiting for then: an X server that stopped answering
    // holds Qt's teardown of a window for as long as it is stopped. Only for a process that has
    // nothing to put back. False when the timer for it cannot be made; requests work as before.
    bool endWithin(int ms);

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

private:
    void readRequests();

    // The request pipe's read and write ends. The handler writes to a copy of the number, taken
    // back before the pipe goes; the notifier, declared after it, goes before it.
    UniqueFd pipe_[2];
    bool deadline_ = false;
    timer_t deadlineTimer_{};
    struct sigaction previousAlarm_ = {};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[3] = {};
    bool installed_[3] = {};
    TerminationWatchList watches_;
    int lastSignal_ = 0;
};

}  // namespace vexa::posix
