/*
 * Checks the simulated time of the fake platform, where a test moves the clock by hand and nothing
 * waits in real time. Sleeping on the clock runs no handler by itself; due input and timers run in
 * a pass of the event loop, which a test asks for directly or leaves to run(), which moves the
 * clock on itself.
 */
#include <gtest/gtest.h>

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
    fake.clock.sleep(9000);
    EXPECT_EQ(ticks, 0);
    // 9000 is past two intervals, 4000 and 8000, yet the pass ticks once; the next pass, still at
    // 9000, finds nothing due, so the missed tick is not made up.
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
        // Without this the repeating timer would always give run() something more to do.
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
    // Due at 10 like the timer but set up after it, so the order of set-up cannot put the click
    // first.
    fake.clickAt(10);
    fake.clock.sleep(10);
    fake.events.processPendingEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"click", "timer"}));
}

TEST(FakeTimeTest, CounterWrapsAndTimeOfDayFollowsTheClock) {
    FakePlatform fake;
    fake.clock.setCounterStart(0xFFFFFF00u);
    fake.clock.setTimeOfDay(23, 59, 59);
    // 0xFFFFFF00 + 0x200 passes 32 bits and leaves 0x100. The same 512 ms is under a second, so
    // the day stays at 86399 until the next sleep takes it over midnight.
    fake.clock.sleep(0x200);
    EXPECT_EQ(fake.clock.milliseconds(), 0x100u);
    EXPECT_EQ(fake.clock.secondsOfDay(), 86399);
    fake.clock.sleep(1000);
    EXPECT_EQ(fake.clock.secondsOfDay(), 0);
}

TEST(FakeTimeTest, PlannedFailuresThrowOnTheChosenCall) {
    FakePlatform fake;
    // One call passes, the second throws, and the third passes again: the plan is used up.
    fake.log.failOn("store.get", 1, 1);
    EXPECT_EQ(fake.store.get("a", "s", "k", "d"), "d");
    EXPECT_THROW(fake.store.get("a", "s", "k", "d"), Failure);
    EXPECT_EQ(fake.store.get("a", "s", "k", "d"), "d");
}

}  // namespace
}  // namespace vexa::fake
