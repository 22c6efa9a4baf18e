/*
 * Pins down how the fake platform's virtual time drives its events. Sleeping or advancing moves
 * the clock by a chosen amount, and due work then runs in a pass or in run(), which moves the
 * clock itself. A fresh FakePlatform for each scenario keeps clock, timers, planned input and
 * planned failures from leaking into the next. The counter, the time of day and the date are all
 * read after moving that one clock.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "platform/fake/FakePlatform.h"

namespace vexa::fake {
namespace {

TEST(FakeTimeTest, TimersFireOnlyInsidePasses) {
    FakePlatform fake;
    auto timer = fake.events.createTimer("t");
    int ticks = 0;
    timer->setHandler([&] { ++ticks; });
    timer->setInterval(4000);
    timer->setEnabled(true);
    // 9000 ms covers two 4000 ms periods, yet the sleep runs no handler. The first pass fires
    // once, not twice, and the second finds nothing due because the clock has not moved since.
    fake.clock.sleep(9000);
    EXPECT_EQ(ticks, 0);
    fake.events.processPendingEvents();
    EXPECT_EQ(ticks, 1) << "a late timer fires once per pass";
    fake.events.processPendingEvents();
    EXPECT_EQ(ticks, 1);
}

TEST(FakeTimeTest, RunAdvancesToEachDueTimerUntilQuit) {
    FakePlatform fake;
    auto timer = fake.events.createTimer("t");
    std::vector<std::uint64_t> at;
    timer->setHandler([&] {
        at.push_back(fake.clock.now());
        // A repeating timer has a next due time after every tick, so quitting from the handler is
        // what ends run(). No sleep is needed: run() takes the clock to 4000, 8000 and 12000
        // itself.
        if (at.size() == 3) fake.events.quit();
    });
    timer->setInterval(4000);
    timer->setEnabled(true);
    fake.events.run();
    EXPECT_EQ(at, (std::vector<std::uint64_t>{4000, 8000, 12000}));
    EXPECT_FALSE(fake.events.stalled());
}

TEST(FakeTimeTest, RunWithNothingToDoStallsInsteadOfHanging) {
    FakePlatform fake;
    // With no timer and no input, nothing could call quit(), so run() has to return by itself;
    // stalled() tells this return from a requested one.
    fake.events.run();
    EXPECT_TRUE(fake.events.stalled());
}

TEST(FakeTimeTest, InputRunsBeforeTimersInThePassThatReachesIt) {
    FakePlatform fake;
    auto window = fake.windows.createSaverWindow("w");
    std::vector<std::string> order;
    SaverWindowHandlers h;
    h.click = [&] { order.push_back("click"); };
    window->setHandlers(h);
    auto timer = fake.events.createTimer("t");
    timer->setHandler([&] { order.push_back("timer"); });
    timer->setInterval(10);
    timer->setEnabled(true);
    // Click and timer both fall due at 10 ms, and one sleep makes both ready before the single
    // pass, so their times cannot settle the order.
    fake.clickAt(10);
    fake.clock.sleep(10);
    fake.events.processPendingEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"click", "timer"}));
}

TEST(FakeTimeTest, CounterWrapsAndTimeOfDayFollowsTheClock) {
    FakePlatform fake;
    // 0xFFFFFF00 + 0x200 is 0x100000100, of which 32 bits keep 0x100. The same 512 ms leave the
    // time of day within 23:59:59, second 86399; 1000 ms more cross midnight to 0.
    fake.clock.setCounterStart(0xFFFFFF00u);
    fake.clock.setTimeOfDay(23, 59, 59);
    fake.clock.sleep(0x200);
    EXPECT_EQ(fake.clock.milliseconds(), 0x100u);
    EXPECT_EQ(fake.clock.secondsOfDay(), 86399);
    fake.clock.sleep(1000);
    EXPECT_EQ(fake.clock.secondsOfDay(), 0);
}

// The fake's calendar against the C library's on the same instants (UTC, where the two agree by
// definition): month and year ends, leap days, a century that is no leap year, the epoch.
TEST(FakeTimeTest, LocalTimeCarriesTheDateOverMidnight) {
    struct Case {
        int year, month, day, hours, minutes, seconds;
        std::uint64_t after;  // virtual milliseconds
    };
    // The second case goes from 23:59:59 on 31 December 2023 to 00:00:00.500 on 1 January 2024. In
    // the last, ull matters: 45 * 86400000 is 3888000000, too large for a 32-bit int.
    const Case cases[] = {
        {2024, 1, 1, 0, 0, 0, 0},         {2023, 12, 31, 23, 59, 59, 1500},
        {2024, 2, 28, 23, 0, 0, 3600000}, {2024, 2, 29, 12, 0, 0, 43200000},
        {2100, 2, 28, 23, 59, 0, 60000},  {2000, 2, 28, 23, 59, 59, 1000},
        {1970, 1, 1, 0, 0, 0, 123},       {2024, 6, 30, 8, 0, 0, 45 * 86400000ull + 999},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.clock.setDate(c.year, c.month, c.day);
        fake.clock.setTimeOfDay(c.hours, c.minutes, c.seconds);
        fake.clock.advance(c.after);
        const LocalTime t = fake.clock.localTime();
        std::tm start{};
        start.tm_year = c.year - 1900;
        start.tm_mon = c.month - 1;
        start.tm_mday = c.day;
        start.tm_hour = c.hours;
        start.tm_min = c.minutes;
        start.tm_sec = c.seconds;
        // timegm reads the fields as UTC, so the machine's time zone plays no part. Whole seconds
        // go in here, 1 of 1500 ms, and the remaining 500 are checked as the millisecond.
        const std::time_t instant = timegm(&start) + static_cast<std::time_t>(c.after / 1000);
        std::tm want{};
        gmtime_r(&instant, &want);
        const std::string what = std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                                 std::to_string(c.day) + " + " + std::to_string(c.after) + " ms";
        EXPECT_EQ(t.year, want.tm_year + 1900) << what;
        EXPECT_EQ(t.month, want.tm_mon + 1) << what;
        EXPECT_EQ(t.day, want.tm_mday) << what;
        EXPECT_EQ(t.weekday, want.tm_wday) << what;
        EXPECT_EQ(t.yearDay, want.tm_yday) << what;
        EXPECT_EQ(t.hour, want.tm_hour) << what;
        EXPECT_EQ(t.minute, want.tm_min) << what;
        EXPECT_EQ(t.second, want.tm_sec) << what;
        EXPECT_EQ(t.millisecond, static_cast<int>(c.after % 1000)) << what;
    }
}

TEST(FakeTimeTest, PlannedFailuresThrowOnTheChosenCall) {
    FakePlatform fake;
    // One call passes, the next one throws, and the third works again. Nothing was stored, so the
    // successful calls give back the default "d".
    fake.log.failOn("store.get", 1, 1);
    EXPECT_EQ(fake.store.get("a", "s", "k", "d"), "d");
    EXPECT_THROW(fake.store.get("a", "s", "k", "d"), Failure);
    EXPECT_EQ(fake.store.get("a", "s", "k", "d"), "d");
}

}  // namespace
}  // namespace vexa::fake
