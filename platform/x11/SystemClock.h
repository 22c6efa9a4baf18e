#pragma once
// Real time for the program.
//
// SystemClock: milliseconds() is the monotonic clock in milliseconds, cut to 32 bits, so it wraps
// like a Windows tick counter (callers take unsigned differences); it never jumps when the wall
// clock is set. sleep() is a real sleep of the calling thread (0 or less only yields the rest of
// the time slice); the user's input on $DISPLAY ends it early (see InputWake), and tells the one
// given to setAfterInput, so that the event pass after it hands that input on. secondsOfDay()
// is the local wall-clock time of day, 0..86399, and localTime() the local date and time.
//
// SystemRandom: the program's 24-bit sequence; every reseed mixes the clock's counter into the
// current state and never restarts the sequence.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Rnd24.h"
#include "platform/Clock.h"
#include "platform/x11/InputWake.h"

namespace vexa::x11 {

class SystemClock final : public Clock {
public:
    // The saver's pause between two frames ends when the user comes back; the connection to the
    // display is made by the first sleep.
    SystemClock();
    ~SystemClock() override;
    SystemClock(const SystemClock&) = delete;
    SystemClock& operator=(const SystemClock&) = delete;

    std::uint32_t milliseconds() override;
    void sleep(std::int32_t ms) override;
    std::int32_t secondsOfDay() override;
    LocalTime localTime() override;

    // Runs at the start of every sleep: the text control draws what it was asked to show.
    void setBeforePause(std::function<void()> show) { beforePause_ = std::move(show); }
    // The pause itself, where another display than $DISPLAY brings the input that ends it
    // (Wayland): blocks up to ms milliseconds, true when input ended it.
    void setWait(std::function<bool(std::int32_t ms)> wait) { wait_ = std::move(wait); }
    // Runs when input ended a sleep, or came before it: the event pass after the sleep must
    // hand that input on, however far behind Qt's reader of the display is.
    void setAfterInput(std::function<void()> catchUp) { afterInput_ = std::move(catchUp); }
    // Input from now on ends the next sleep at once (InputWake::watch): called as the saver's
    // window goes on the screen.
    void watchInput() { wake_->watch(); }

private:
    std::unique_ptr<InputWake> wake_;
    std::function<void()> beforePause_;
    std::function<bool(std::int32_t)> wait_;
    std::function<void()> afterInput_;
};

class SystemRandom final : public RandomSource {
public:
    explicit SystemRandom(Clock& clock) : clock_(clock) {}
    float next() override { return generator_.next(); }
    void reseedFromClock() override { generator_.mix(clock_.milliseconds()); }

private:
    Clock& clock_;
    Rnd24 generator_;
};

}  // namespace vexa::x11
