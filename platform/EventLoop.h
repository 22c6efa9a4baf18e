#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexa {

// A window-message timer: it fires only while the event queue is pumped (a pass or the loop),
// at most once per pass however late it is.
class Timer {
public:
    virtual ~Timer() = default;
    // Changing the interval of a running timer restarts its period. An interval of 0 never fires.
    virtual void setInterval(std::int32_t ms) = 0;
    virtual std::int32_t interval() const = 0;
    // Enabling starts the period from now; disabling stops it.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
    virtual void setHandler(std::function<void()> handler) = 0;
};

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // name labels the timer for diagnostics and test doubles.
    virtual std::unique_ptr<Timer> createTimer(const std::string& name) = 0;
    // One pass over the queue: handles every pending event (input, due timers) and returns.
    virtual void processPendingEvents() = 0;
    // The program's ordinary event loop: handles events until quit() is called.
    virtual void run() = 0;
    virtual void quit() = 0;
};

}  // namespace vexa
