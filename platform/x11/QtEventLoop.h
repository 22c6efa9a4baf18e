#pragma once
// The event loop and timers on Qt, with the semantics of window-message timers.
//
// A timer fires only while the thread's Qt event loop runs (run(), or a modal dialog's loop) or
// inside processPendingEvents(), which is one QCoreApplication::processEvents pass; within one
// pass each timer fires at most once, however late it is (a loop that a handler runs inside the
// pass, such as a modal dialog's, is no part of it). A sleep or busy work in between never runs a
// handler. run() runs an event loop until quit(); a quit() made while no loop runs makes
// the next run() return at once.
//
// After catchUpWithDisplay(), the next pass also hands on every event the display had sent the
// program by then, however far behind Qt's reader of the display is (see EventFence); it waits
// for them up to kCatchUpLimitMs, for a server that does not answer.
//
// A handler must not let an exception travel into Qt: the loop catches it, ends every loop it
// runs, runs no further handler and throws it again from the run() or processPendingEvents()
// that was running (or, when a foreign loop ran the handler, from the next call of either).
//
// Needs a QCoreApplication; without one createTimer, run and processPendingEvents throw
// Failure(Platform).
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/x11/EventFence.h"

class QEventLoop;
class QTimer;

namespace vexa::x11 {

class QtEventLoop;

class QtTimer final : public Timer {
public:
    QtTimer(QtEventLoop& loop, std::string name);
    ~QtTimer() override;
    QtTimer(const QtTimer&) = delete;
    QtTimer& operator=(const QtTimer&) = delete;

    void setInterval(std::int32_t ms) override;
    std::int32_t interval() const override { return interval_; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return enabled_; }
    void setHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    const std::string& name() const { return name_; }

private:
    friend class QtEventLoop;
    // Shared with a running handler, which may destroy the timer.
    struct Life {
        bool alive = true;
        bool firing = false;
    };
    void restart();
    QtEventLoop& loop_;
    std::string name_;
    std::unique_ptr<QTimer> timer_;
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    std::int32_t interval_ = 0;
    bool enabled_ = false;
    std::uint64_t lastPass_ = 0;
    std::function<void()> handler_;
};

class QtEventLoop final : public EventLoop {
public:
    QtEventLoop() = default;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    std::unique_ptr<Timer> createTimer(const std::string& name) override;
    void processPendingEvents() override;
    void run() override;
    void quit() override;

    // The next pass hands on what the display has sent by now: the input that ended a pause is
    // handled in the pass right after it, not a pause later.
    void catchUpWithDisplay() { catchUp_ = true; }
    static constexpr int kCatchUpLimitMs = 500;

    // Qt's loops were ended from elsewhere (QCoreApplication::quit or exit): from then on every
    // run() returns at once, so callers waiting for their own quit() must look at this.
    bool endedFromOutside() const { return endedFromOutside_; }

private:
    friend class QtTimer;
    struct Running {
        QEventLoop* loop;
        bool quitByUs;
    };
    void deliver(QtTimer& timer);
    void rethrowFailure();
    static void requireApplication(const char* what);
    void awaitFence();

    std::uint64_t pass_ = 0;  // number of the pass running now; 0 outside passes
    int passLoopLevel_ = 0;   // Qt's loop level when that pass began
    std::uint64_t passCount_ = 0;
    std::vector<Running> running_;
    bool quitPending_ = false;
    bool endedFromOutside_ = false;
    std::exception_ptr failure_;
    bool catchUp_ = false;
    EventFence fence_;
};

}  // namespace vexa::x11
