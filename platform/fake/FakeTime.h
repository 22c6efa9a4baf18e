#pragma once
// Virtual time: a clock that only sleeps and the loop move, a generator, and an event loop whose
// passes fire the timers that are due and run what a test scheduled for that moment.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/Rnd24.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/fake/CallLog.h"

namespace vexa::fake {

class FakeClock : public Clock {
public:
    explicit FakeClock(CallLog& log) : log_(log) {}
    std::uint32_t milliseconds() override;
    void sleep(std::int32_t ms) override;
    std::int32_t secondsOfDay() override;
    LocalTime localTime() override;

    // Virtual milliseconds since the fake started; never wraps.
    std::uint64_t now() const { return now_; }
    void advanceTo(std::uint64_t t) {
        if (t > now_) now_ = t;
    }
    void advance(std::uint64_t ms) { now_ += ms; }
    // The counter's reading at virtual time 0 (to start a run just before the wrap).
    void setCounterStart(std::uint32_t value) { counterStart_ = value; }
    // The local time of day at virtual time 0.
    void setTimeOfDay(int hours, int minutes, int seconds) {
        dayStartSec_ = hours * 3600 + minutes * 60 + seconds;
    }
    // The local date at virtual time 0 (Monday, 1 January 2024 unless set); the time of day
    // carries it over midnight.
    void setDate(int year, int month, int day) { startDays_ = DaysFromCivil(year, month, day); }
    // Days since 1 January 1970 of a date of the proleptic Gregorian calendar.
    static std::int64_t DaysFromCivil(int year, int month, int day);
    std::uint64_t totalSlept() const { return slept_; }
    std::size_t sleepCount() const { return sleeps_; }
    // Runs at the start of every sleep, as the real clock shows the controls' pictures then.
    std::function<void()> beforePause;

private:
    CallLog& log_;
    std::uint64_t now_ = 0;
    std::uint32_t counterStart_ = 0;
    std::int64_t dayStartSec_ = 0;
    std::int64_t startDays_ = DaysFromCivil(2024, 1, 1);
    std::uint64_t slept_ = 0;
    std::size_t sleeps_ = 0;
};

// A 24-bit linear congruential generator; reseeding mixes the clock into its state.
class FakeRandom : public RandomSource {
public:
    FakeRandom(FakeClock& clock, CallLog& log) : clock_(clock), log_(log) {}
    float next() override;
    void reseedFromClock() override;
    // Values handed out before the generator's own, in order.
    std::deque<float> scripted;

private:
    FakeClock& clock_;
    CallLog& log_;
    Rnd24 generator_;
};

class FakeEventLoop;

class FakeTimer : public Timer {
public:
    FakeTimer(FakeEventLoop& loop, std::string name);
    ~FakeTimer() override;
    void setInterval(std::int32_t ms) override;
    std::int32_t interval() const override { return interval_; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return enabled_; }
    void setHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

    const std::string& name() const { return name_; }
    std::uint64_t nextDue() const { return nextDue_; }
    std::size_t ticks() const { return ticks_; }

private:
    friend class FakeEventLoop;
    void restart();
    FakeEventLoop& loop_;
    std::string name_;
    std::int32_t interval_ = 0;
    bool enabled_ = false;
    std::uint64_t nextDue_ = 0;
    std::size_t ticks_ = 0;
    std::function<void()> handler_;
};

class FakeEventLoop : public EventLoop {
public:
    FakeEventLoop(FakeClock& clock, CallLog& log) : clock_(clock), log_(log) {}
    std::unique_ptr<Timer> createTimer(const std::string& name) override;
    void processPendingEvents() override;
    void run() override;
    void quit() override { quitRequested_ = true; }

    // Runs action in the first pass at or after virtual time t.
    void at(std::uint64_t t, std::function<void()> action);
    // A live timer by name, or nullptr.
    FakeTimer* timer(const std::string& name) const;

    std::size_t passes() const { return passes_; }
    // Runs at the end of every pass, where the real controls draw what a pass asked for.
    std::function<void()> afterPass;
    // run() gave up because nothing could ever happen again.
    bool stalled() const { return stalled_; }
    // run() stops once virtual time passes this, so a broken program cannot hang a test.
    std::uint64_t runLimit = 400ull * 24 * 3600 * 1000;
    bool limitReached() const { return limitReached_; }

private:
    friend class FakeTimer;
    std::optional<std::uint64_t> nextEventTime() const;
    FakeClock& clock_;
    CallLog& log_;
    std::set<FakeTimer*> timers_;
    std::multimap<std::uint64_t, std::function<void()>> scheduled_;
    bool quitRequested_ = false;
    bool stalled_ = false;
    bool limitReached_ = false;
    std::size_t passes_ = 0;
};

}  // namespace vexa::fake
