/*
 * Runs timers, sleeps and scripted input in virtual time, with no real waiting. Time moves on when
 * the program sleeps or when run() jumps to the next action or timer due. Timers enter themselves
 * in their loop's set and keep their own due time, which each pass compares with the clock.
 */
#include "platform/fake/FakeTime.h"

#include <algorithm>
#include <vector>

namespace vexa::fake {

std::uint32_t FakeClock::milliseconds() {
    log_.call("clock.milliseconds");
    // The cast keeps the low 32 bits, so a high counterStart_ lets the counter wrap to 0 during a
    // run.
    return static_cast<std::uint32_t>(counterStart_ + now_);
}

void FakeClock::sleep(std::int32_t ms) {
    log_.call("clock.sleep", std::to_string(ms), std::int64_t{ms});
    // The hook runs before time moves and before this sleep is counted, so it sees the state the
    // pause is about to hold.
    if (beforePause) beforePause();
    ++sleeps_;
    // A sleep of zero or less is still logged and counted but takes no time.
    if (ms > 0) {
        now_ += static_cast<std::uint64_t>(ms);
        slept_ += static_cast<std::uint64_t>(ms);
    }
}

std::int32_t FakeClock::secondsOfDay() {
    log_.call("clock.secondsOfDay");
    std::int64_t s = dayStartSec_ + static_cast<std::int64_t>(now_ / 1000);
    // The double remainder keeps the result in 0 to 86399 even for a negative sum: -10 gives
    // 86390.
    return static_cast<std::int32_t>(((s % 86400) + 86400) % 86400);
}

std::int64_t FakeClock::DaysFromCivil(int year, int month, int day) {
    // Years counted from March, so that the leap day ends a year (as in H. Hinnant's
    // chrono-compatible algorithms).
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the year counted from 1 March as 0. For 1 January 1970 it is 306, in year 369 of era
    // 4, and the final subtraction gives day 0.
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalTime FakeClock::localTime() {
    log_.call("clock.localTime");
    const std::int64_t ms = dayStartSec_ * 1000 + static_cast<std::int64_t>(now_);
    const std::int64_t msPerDay = 86400000;
    // Rounds down for negative times too, so that ofDay is never negative: -1 ms belongs to day
    // -1, at 86399999 ms.
    const std::int64_t dayOffset = ms >= 0 ? ms / msPerDay : -((-ms + msPerDay - 1) / msPerDay);
    const std::int64_t ofDay = ms - dayOffset * msPerDay;
    const std::int64_t days = startDays_ + dayOffset;

    LocalTime t;
    // The reverse of DaysFromCivil. For day 0, z is 719468, era 4, doe 135080, yoe 369, doy 306
    // and mp 10, which gives 1 January 1970.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1 January 1970 was a Thursday
    t.yearDay = static_cast<int>(days - DaysFromCivil(t.year, 1, 1));
    t.hour = static_cast<int>(ofDay / 3600000);
    t.minute = static_cast<int>(ofDay / 60000 % 60);
    t.second = static_cast<int>(ofDay / 1000 % 60);
    t.millisecond = static_cast<int>(ofDay % 1000);
    return t;
}

float FakeRandom::next() {
    log_.call("random.next");
    // Scripted values do not advance the generator, so its own sequence begins only when they are
    // used up.
    if (!scripted.empty()) {
        float v = scripted.front();
        scripted.pop_front();
        return v;
    }
    return generator_.next();
}

void FakeRandom::reseedFromClock() {
    log_.call("random.reseed");
    generator_.mix(static_cast<std::uint32_t>(clock_.now()));
}

FakeTimer::FakeTimer(FakeEventLoop& loop, std::string name) : loop_(loop), name_(std::move(name)) {
    loop_.timers_.insert(this);
}

// Uses the loop, which must therefore outlive its timers.
FakeTimer::~FakeTimer() { loop_.timers_.erase(this); }

void FakeTimer::restart() { nextDue_ = loop_.clock_.now() + static_cast<std::uint64_t>(interval_); }

void FakeTimer::setInterval(std::int32_t ms) {
    loop_.log_.call("timer.setInterval", name_ + "," + std::to_string(ms));
    interval_ = ms;
    // A running timer starts its wait afresh from now; time already waited is lost.
    if (enabled_) restart();
}

void FakeTimer::setEnabled(bool enabled) {
    loop_.log_.call("timer.setEnabled", name_ + "," + (enabled ? "true" : "false"));
    enabled_ = enabled;
    // Enabling a timer that is already enabled also starts its wait again.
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
    // Fixed for the whole pass: if a handler sleeps, what falls due meanwhile waits for the next
    // pass.
    const std::uint64_t now = clock_.now();
    // Input and posted messages first, then the timers, as a message queue orders them.
    while (!scheduled_.empty() && scheduled_.begin()->first <= now) {
        // Taken out of the queue before it runs, so an action may schedule others or start a
        // nested pass without running twice. One it adds for a time already reached runs in this
        // same pass.
        auto action = std::move(scheduled_.begin()->second);
        scheduled_.erase(scheduled_.begin());
        action();
    }
    std::vector<FakeTimer*> due;
    for (FakeTimer* t : timers_)
        if (t->enabled_ && t->interval_ > 0 && t->nextDue_ <= now) due.push_back(t);
    std::sort(due.begin(), due.end(),
              [](FakeTimer* a, FakeTimer* b) { return a->nextDue_ < b->nextDue_; });
    for (FakeTimer* t : due) {
        // A handler may have stopped or destroyed a timer that was due.
        if (!timers_.count(t) || !t->enabled_ || t->interval_ <= 0 || t->nextDue_ > now) continue;
        // Keeps to the timer's rhythm when it can, but missed ticks are dropped: with interval
        // 100, due at 100 and now 350, it ticks once and is next due at 450.
        t->nextDue_ += static_cast<std::uint64_t>(t->interval_);
        if (t->nextDue_ <= now) t->nextDue_ = now + static_cast<std::uint64_t>(t->interval_);
        ++t->ticks_;
        if (t->handler_) {
            // The copy keeps the callable alive if the handler destroys its own timer or replaces
            // the handler.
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
    // A quit requested before run() ends it without a single pass; the flag is cleared on the way
    // out so that a later run can start.
    while (!quitRequested_) {
        processPendingEvents();
        if (quitRequested_) break;
        auto next = nextEventTime();
        // Nothing is scheduled and no timer is active, so time could never move on; stalled_ marks
        // this end.
        if (!next) {
            stalled_ = true;
            break;
        }
        // An event exactly at runLimit still runs; a later one stops the loop with the clock not
        // moved to it.
        if (*next > runLimit) {
            limitReached_ = true;
            break;
        }
        clock_.advanceTo(*next);
    }
    quitRequested_ = false;
}

}  // namespace vexa::fake
