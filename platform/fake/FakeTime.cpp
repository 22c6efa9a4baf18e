/*
 * Runs timers and scheduled actions in virtual time, so long waits finish at once. The event loop
 * makes a pass at the current time, finds the earliest coming event, moves the clock there and
 * repeats until something quits it, nothing is left or the limit is passed. Sleeping moves the
 * same clock but fires nothing itself; timers that fell due meanwhile wait for the next pass.
 */
#include "platform/fake/FakeTime.h"

#include <algorithm>
#include <vector>

namespace vexa::fake {

std::uint32_t FakeClock::milliseconds() {
    log_.call("clock.milliseconds");
    // The 64-bit sum is cut to 32 bits, which makes the counter wrap: a start of 4294967290 reads
    // 4 after 10 ms.
    return static_cast<std::uint32_t>(counterStart_ + now_);
}

void FakeClock::sleep(std::int32_t ms) {
    log_.call("clock.sleep", std::to_string(ms), std::int64_t{ms});
    if (beforePause) beforePause();
    ++sleeps_;
    // A zero or negative sleep is counted but does not move the clock.
    if (ms > 0) {
        now_ += static_cast<std::uint64_t>(ms);
        slept_ += static_cast<std::uint64_t>(ms);
    }
}

std::int32_t FakeClock::secondsOfDay() {
    log_.call("clock.secondsOfDay");
    std::int64_t s = dayStartSec_ + static_cast<std::int64_t>(now_ / 1000);
    // Adding a day before the second remainder keeps the result in 0 to 86399 even for a negative
    // start: -1 gives 86399.
    return static_cast<std::int32_t>(((s % 86400) + 86400) % 86400);
}

float FakeRandom::next() {
    log_.call("random.next");
    if (!scripted.empty()) {
        float v = scripted.front();
        scripted.pop_front();
        return v;
    }
    return generator_.next();
}

void FakeRandom::reseedFromClock() {
    log_.call("random.reseed");
    // Mixes in virtual time, not the counter start, so a repeated run reseeds alike. Scripted
    // values still come first.
    generator_.mix(static_cast<std::uint32_t>(clock_.now()));
}

FakeTimer::FakeTimer(FakeEventLoop& loop, std::string name) : loop_(loop), name_(std::move(name)) {
    // The loop keeps a bare pointer that the destructor removes, so the loop must outlive its
    // timers.
    loop_.timers_.insert(this);
}

FakeTimer::~FakeTimer() { loop_.timers_.erase(this); }

void FakeTimer::restart() { nextDue_ = loop_.clock_.now() + static_cast<std::uint64_t>(interval_); }

void FakeTimer::setInterval(std::int32_t ms) {
    loop_.log_.call("timer.setInterval", name_ + "," + std::to_string(ms));
    interval_ = ms;
    if (enabled_) restart();
}

void FakeTimer::setEnabled(bool enabled) {
    loop_.log_.call("timer.setEnabled", name_ + "," + (enabled ? "true" : "false"));
    enabled_ = enabled;
    // Enabling a timer that already runs starts its wait over.
    if (enabled_) restart();
}

std::unique_ptr<Timer> FakeEventLoop::createTimer(const std::string& name) {
    log_.call("events.createTimer", name);
    return std::make_unique<FakeTimer>(*this, name);
}

FakeTimer* FakeEventLoop::timer(const std::string& name) const {
    for (FakeTimer* t : timers_)
        if (t->name() == name) return t;
    return nullptr;
}

void FakeEventLoop::at(std::uint64_t t, std::function<void()> action) {
    scheduled_.emplace(t, std::move(action));
}

void FakeEventLoop::processPendingEvents() {
    log_.call("events.pass");
    ++passes_;
    const std::uint64_t now = clock_.now();
    // Input and posted messages first, then the timers, as a message queue orders them.
    while (!scheduled_.empty() && scheduled_.begin()->first <= now) {
        auto action = std::move(scheduled_.begin()->second);
        // Removed before it runs, so the action may call at() itself; one it schedules for now or
        // earlier still runs in this pass.
        scheduled_.erase(scheduled_.begin());
        action();
    }
    // Collected before any handler runs, since handlers may create or destroy timers and so change
    // timers_.
    std::vector<FakeTimer*> due;
    for (FakeTimer* t : timers_)
        if (t->enabled_ && t->interval_ > 0 && t->nextDue_ <= now) due.push_back(t);
    std::sort(due.begin(), due.end(),
              [](FakeTimer* a, FakeTimer* b) { return a->nextDue_ < b->nextDue_; });
    for (FakeTimer* t : due) {
        // A handler may have stopped or destroyed a timer that was due.
        if (!timers_.count(t) || !t->enabled_ || t->interval_ <= 0 || t->nextDue_ > now) continue;
        t->nextDue_ += static_cast<std::uint64_t>(t->interval_);
        // Ticks missed are dropped, not made up. With interval 100 and due at 100, a pass at 130
        // sets 200; a pass at 250 then fires once and sets 350.
        if (t->nextDue_ <= now) t->nextDue_ = now + static_cast<std::uint64_t>(t->interval_);
        ++t->ticks_;
        if (t->handler_) {
            // The copy keeps the function alive if the handler replaces itself or destroys its
            // timer.
            auto handler = t->handler_;
            handler();
        }
    }
    if (afterPass) afterPass();
}

std::optional<std::uint64_t> FakeEventLoop::nextEventTime() const {
    std::optional<std::uint64_t> next;
    if (!scheduled_.empty()) next = scheduled_.begin()->first;
    for (FakeTimer* t : timers_)
        if (t->enabled_ && t->interval_ > 0 && (!next || t->nextDue_ < *next)) next = t->nextDue_;
    return next;
}

void FakeEventLoop::run() {
    log_.call("events.run");
    stalled_ = false;
    limitReached_ = false;
    while (!quitRequested_) {
        processPendingEvents();
        if (quitRequested_) break;
        auto next = nextEventTime();
        if (!next) {
            stalled_ = true;
            break;
        }
        // Checked before the clock moves, so time stays at the last pass.
        if (*next > runLimit) {
            limitReached_ = true;
            break;
        }
        clock_.advanceTo(*next);
    }
    // Cleared on leaving, so run() can be called again; a quit() made before run() ends it without
    // a pass.
    quitRequested_ = false;
}

}  // namespace vexa::fake
