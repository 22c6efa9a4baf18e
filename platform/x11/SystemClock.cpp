/*
 * Reads monotonic time for intervals and local wall time for dates, and carries out the program's
 * pauses. A sleep runs the before-pause hook first, then yields, hands over to a replacement wait,
 * or blocks on the input wake-up.
 */
#include "platform/x11/SystemClock.h"

#include <ctime>
#include <sched.h>

namespace vexa::x11 {

SystemClock::SystemClock() : wake_(std::make_unique<InputWake>()) {}

SystemClock::~SystemClock() = default;

std::uint32_t SystemClock::milliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // The cast keeps the low 32 bits, so after 4294967296 ms, about 49.7 days, the count is 0
    // again.
    return static_cast<std::uint32_t>(ms);
}

void SystemClock::sleep(std::int32_t ms) {
    if (beforePause_) beforePause_();
    if (ms <= 0) {
        sched_yield();
        return;
    }
    if (wait_) {
        wait_(ms);
        return;
    }
    // Without a display, or one without XInput 2.2, this is a plain sleep.
    if (wake_->wait(ms) && afterInput_) afterInput_();
}

std::int32_t SystemClock::secondsOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // 23:59:60 adds up to 86400 and is cut to 86399.
    return seconds > 86399 ? 86399 : seconds;  // a leap second stays inside the day
}

LocalTime SystemClock::localTime() {
    timespec now{};
    // One reading gives both seconds and milliseconds, so they belong to the same instant.
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    const std::time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    LocalTime t;
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.weekday = local.tm_wday;
    t.yearDay = local.tm_yday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return t;
}

}  // namespace vexa::x11
