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
#include <csignal>
#include <functional>
#include <memory>

#include "platform/Termination.h"

class QSocketNotifier;

namespace vexa::posix {

// The read end of the request pipe while a SignalTermination exists, else -1. A wait can watch it
// to end as soon as a request comes; reading it is left to the request's own handling.
int TerminationRequestFd();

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

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

private:
    void readRequests();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_[3] = {};
    bool installed_[3] = {};
    TerminationWatchList watches_;
    int lastSignal_ = 0;
};

}  // namespace vexa::posix
