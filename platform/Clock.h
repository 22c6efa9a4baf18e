#pragma once
#include <cstdint>

namespace vexa {

// A moment of the local calendar: the time zone's wall clock, daylight saving included.
struct LocalTime {
    int year = 1970;
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int weekday = 4;  // 0 Sunday .. 6 Saturday
    int yearDay = 0;  // 0..365, days since the first of January
    int hour = 0;     // 0..23
    int minute = 0;
    int second = 0;  // 0..60, a leap second included
    int millisecond = 0;
};

// Time as the program sees it.
class Clock {
public:
    virtual ~Clock() = default;
    // A millisecond counter from an arbitrary start. It wraps after 2^32 ms (about 49.7 days):
    // callers take differences as unsigned 32-bit values.
    virtual std::uint32_t milliseconds() = 0;
    // Blocks for ms milliseconds; 0 (or less) only gives up the rest of the time slice.
    // What the program has put into its text control is shown first: the picture of a step is
    // on the screen during the pause after it. Timers and input are not handled during a sleep.
    // A real clock may end a sleep early when the user presses a key or a button or moves the
    // pointer, so that a long pause never keeps the screen waiting; the input itself is handled
    // afterwards, as always.
    virtual void sleep(std::int32_t ms) = 0;
    // Local time of day in whole seconds since midnight, 0..86399.
    virtual std::int32_t secondsOfDay() = 0;
    // The local date and time now, to the millisecond.
    virtual LocalTime localTime() = 0;
};

// The program's pseudo-random generator.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // The next number of the sequence, uniform in [0, 1), single precision.
    virtual float next() = 0;
    // Mixes the clock into the generator's state; it never restarts the sequence, so draws made
    // within one tick of the clock still go on along it.
    virtual void reseedFromClock() = 0;
};

}  // namespace vexa
