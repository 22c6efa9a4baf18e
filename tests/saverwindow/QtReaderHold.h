#pragma once
// Holds Qt's reader of the display still, for a test: Qt reads the X connection on a thread of
// its own (QXcbEventQueue) and hands the events to the main thread, and a loaded system may
// run that thread late. Held, it stands for such a late reader, every time: the events the
// server sends Qt meanwhile wait in the socket, and no event pass of the main thread sees them
// until it is let go.
//
// The hold is a signal to that thread alone, whose handler waits for a byte on a pipe.
#include <csignal>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vexa::test {

class QtReaderHold {
public:
    QtReaderHold();
    // Lets go, if nobody did.
    ~QtReaderHold();
    QtReaderHold(const QtReaderHold&) = delete;
    QtReaderHold& operator=(const QtReaderHold&) = delete;

    // Whether the reader is held (it was found, and its handler runs).
    bool holding() const { return holding_; }
    void release();
    // Lets go after `delay`, from a thread of its own, while the caller waits elsewhere.
    void releaseAfter(std::chrono::milliseconds delay);

private:
    pid_t reader_ = -1;
    int held_[2] = {-1, -1};     // the handler tells that it runs, then that it is done
    int release_[2] = {-1, -1};  // one byte lets it go
    bool signalled_ = false;
    bool holding_ = false;
    struct sigaction former_ {};
    std::atomic<bool> released_{false};
    std::thread releaser_;
};

}  // namespace vexa::test
