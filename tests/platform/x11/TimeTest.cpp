#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <stdexcept>
#include <string>

#include "core/Failure.h"
#include "platform/x11/QtEventLoop.h"
#include "platform/x11/SystemClock.h"

namespace vexa::x11 {
namespace {

using Ms = std::chrono::milliseconds;

TEST(SystemClockTest, CounterFollowsARealSleep) {
    SystemClock clock;
    const std::uint32_t before = clock.milliseconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    clock.sleep(60);
    const std::uint32_t elapsed = clock.milliseconds() - before;  // unsigned: safe over the wrap
    const auto wall = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - wallBefore);
    // Readings in whole milliseconds can make a 60 ms sleep look like 59. The 2 ms added below
    // cover rounding the other way, and the counter being read before the wall clock.
    EXPECT_GE(elapsed, 59u);
    EXPECT_GE(wall.count(), 60);
    EXPECT_LE(elapsed, static_cast<std::uint32_t>(wall.count()) + 2);
}

TEST(SystemClockTest, SleepOfZeroOrLessOnlyYields) {
    SystemClock clock;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        clock.sleep(0);
        clock.sleep(-5);
    }
    // Twenty real sleeps of even a millisecond could not be this quick on a quiet machine, and a
    // busy one still gives the time slice back well within a second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, Ms(1000));
}

TEST(SystemClockTest, TimeOfDayIsLocalWholeSeconds) {
    SystemClock clock;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const int got = clock.secondsOfDay();
    ASSERT_GE(got, 0);
    ASSERT_LE(got, 86399);
    // A second may tick (or midnight pass) between the two readings.
    const int diff = (got - expected + 86400) % 86400;
    // Adding a day before the remainder handles midnight: expected 86399 and got 0 give (0 - 86399
    // + 86400) % 86400 = 1.
    EXPECT_LE(diff, 1);
}

// The local calendar in a time zone of the test's own (set with TZ), with daylight saving: the
// date, weekday and wall clock localtime_r gives, to the millisecond.
TEST(SystemClockTest, LocalTimeIsTheZonesCalendar) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    // A half-hour offset and daylight saving, as a rule of its own (no zone files needed).
    setenv("TZ", "NST3:30NDT,M3.2.0,M11.1.0", 1);
    tzset();
    SystemClock clock;
    const std::time_t then = std::time(nullptr);
    const LocalTime t = clock.localTime();
    const std::time_t after = std::time(nullptr);
    std::tm local{};
    localtime_r(&then, &local);
    if (before) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    // A second may tick between the readings; then the later one is the one to compare.
    if (after != then && t.second != local.tm_sec) localtime_r(&after, &local);
    EXPECT_EQ(t.year, local.tm_year + 1900);
    EXPECT_EQ(t.month, local.tm_mon + 1);
    EXPECT_EQ(t.day, local.tm_mday);
    EXPECT_EQ(t.weekday, local.tm_wday);
    EXPECT_EQ(t.yearDay, local.tm_yday);
    EXPECT_EQ(t.hour, local.tm_hour);
    EXPECT_EQ(t.minute, local.tm_min);
    EXPECT_EQ(t.second, local.tm_sec);
    EXPECT_GE(t.millisecond, 0);
    EXPECT_LE(t.millisecond, 999);
}

// A clock that never moves: reseeds within one tick.
class StillClock : public Clock {
public:
    std::uint32_t milliseconds() override { return 123456; }
    void sleep(std::int32_t) override {}
    std::int32_t secondsOfDay() override { return 0; }
    LocalTime localTime() override { return {}; }
};

TEST(SystemRandomTest, ReseedsWithinOneTickGoOnAlongTheSequence) {
    StillClock clock;
    SystemRandom random(clock);
    std::set<float> draws;
    for (int i = 0; i < 50; ++i) {
        random.reseedFromClock();
        const float r = random.next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        draws.insert(r);
    }
    // A reseed that restarted the sequence would leave one distinct value out of 50. The limit of
    // 45 leaves room for a few draws that are equal by chance.
    EXPECT_GT(draws.size(), 45u) << "reseeding with the same reading must not repeat a value";

    // The same reading in two fresh generators gives the same draws: the clock is mixed in,
    // nothing else.
    SystemRandom a(clock), b(clock);
    a.reseedFromClock();
    b.reseedFromClock();
    EXPECT_EQ(a.next(), b.next());
}

TEST(SystemRandomTest, DrawsSpreadOverTheUnitInterval) {
    SystemClock clock;
    SystemRandom random(clock);
    int buckets[7] = {};
    for (int i = 0; i < 7000; ++i) {
        random.reseedFromClock();
        // next() stays below 1, so the index stays below 7: 0.99 * 7 = 6.93 goes to bucket 6.
        // Reseeding before each draw puts many reseeds within one millisecond, where a poor mix
        // would crowd the buckets.
        ++buckets[static_cast<int>(random.next() * 7)];
    }
    for (int n : buckets) EXPECT_GT(n, 700) << "each seventh should get about 1000";
}

struct EventLoopFixture : ::testing::Test {
    QtEventLoop loop;
    SystemClock clock;
};

TEST_F(EventLoopFixture, TimersFireOnlyInsidePassesAndOncePerPass) {
    auto timer = loop.createTimer("t");
    int ticks = 0;
    timer->setHandler([&] { ++ticks; });
    timer->setInterval(5);
    timer->setEnabled(true);
    clock.sleep(60);
    // Sixty milliseconds cover twelve periods of 5, yet none of them may be delivered here, and
    // the pass that follows delivers one, not twelve.
    EXPECT_EQ(ticks, 0) << "nothing runs during a sleep";
    loop.processPendingEvents();
    EXPECT_EQ(ticks, 1) << "a late timer fires once in a pass, however late";
    loop.processPendingEvents();
    // This pass comes right after the last, so another period may or may not have ended: 1 and 2
    // are both correct.
    EXPECT_LE(ticks, 2);
    clock.sleep(20);
    const int before = ticks;
    loop.processPendingEvents();
    EXPECT_EQ(ticks, before + 1);
}

TEST_F(EventLoopFixture, ALoopRunInsideAPassIsNoPartOfIt) {
    auto fast = loop.createTimer("fast");
    auto outer = loop.createTimer("outer");
    int fastTicks = 0;
    fast->setHandler([&] { ++fastTicks; });
    fast->setInterval(5);
    outer->setInterval(1);
    outer->setHandler([&] {
        // Without this the outer timer would come due again inside the nested loop and start
        // another one within it.
        outer->setEnabled(false);
        QEventLoop modal;  // as a modal dialog would run one
        QTimer::singleShot(200, &modal, &QEventLoop::quit);
        // The fast timer is enabled only now, so its ticks come from the nested loop. In 200 ms
        // about 40 periods of 5 ms fit; asking for 3 proves that the limit of one tick in a pass
        // does not reach into that loop.
        fast->setEnabled(true);
        modal.exec();
    });
    outer->setEnabled(true);
    clock.sleep(5);
    loop.processPendingEvents();
    EXPECT_GE(fastTicks, 3) << "the nested loop ran the fast timer at its own pace";
}

TEST_F(EventLoopFixture, DisabledOrZeroIntervalTimersNeverFire) {
    auto off = loop.createTimer("off");
    auto zero = loop.createTimer("zero");
    int ticks = 0;
    off->setHandler([&] { ++ticks; });
    zero->setHandler([&] { ++ticks; });
    off->setInterval(1);
    zero->setInterval(0);
    zero->setEnabled(true);
    off->setEnabled(true);
    // Disabling has to cancel the period already begun, since 5 ms sleeps would otherwise let the
    // 1 ms timer fire.
    off->setEnabled(false);
    for (int i = 0; i < 5; ++i) {
        clock.sleep(5);
        loop.processPendingEvents();
    }
    EXPECT_EQ(ticks, 0);
    // enabled() gives back what was set, even though an interval of 0 keeps the timer from firing.
    EXPECT_TRUE(zero->enabled());
    EXPECT_FALSE(off->enabled());
}

TEST_F(EventLoopFixture, ChangingTheIntervalRestartsThePeriod) {
    auto timer = loop.createTimer("t");
    int ticks = 0;
    timer->setHandler([&] { ++ticks; });
    timer->setInterval(200);
    timer->setEnabled(true);
    clock.sleep(150);
    // Even an unchanged value restarts the period. The new one ends at 150 + 200 = 350 ms, so
    // nothing is due at the 250 ms pass, and one tick is due at the 400 ms pass.
    timer->setInterval(200);  // the period starts again from now
    clock.sleep(100);         // past the first period's end
    loop.processPendingEvents();
    EXPECT_EQ(ticks, 0);
    clock.sleep(150);
    loop.processPendingEvents();
    EXPECT_EQ(ticks, 1);
}

TEST_F(EventLoopFixture, RunHandlesTimersUntilQuit) {
    auto timer = loop.createTimer("t");
    int ticks = 0;
    timer->setHandler([&] {
        if (++ticks == 3) loop.quit();
    });
    timer->setInterval(10);
    timer->setEnabled(true);
    const auto start = std::chrono::steady_clock::now();
    loop.run();
    EXPECT_EQ(ticks, 3);
    // Three periods of 10 ms make 30; 28 leaves a little for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, Ms(28));
    EXPECT_FALSE(loop.endedFromOutside());
}

TEST_F(EventLoopFixture, QuitBeforeRunMakesRunReturnAtOnce) {
    // The request has to be remembered, as no loop is running yet to receive it.
    loop.quit();
    const auto start = std::chrono::steady_clock::now();
    QTimer guard;  // should run() wait, this ends it after two seconds
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { loop.quit(); });
    guard.start(2000);
    // When run returns at once the guard is still armed, but the second run needs only about 50 ms
    // and ends long before the guard's two seconds.
    loop.run();
    EXPECT_LT(std::chrono::steady_clock::now() - start, Ms(500));
    // Only once: the next run waits for its own quit.
    auto timer = loop.createTimer("t");
    timer->setHandler([&] { loop.quit(); });
    timer->setInterval(50);
    timer->setEnabled(true);
    const auto second = std::chrono::steady_clock::now();
    loop.run();
    EXPECT_GE(std::chrono::steady_clock::now() - second, Ms(45));
}

TEST_F(EventLoopFixture, HandlerMayDestroyItsOwnTimer) {
    std::unique_ptr<Timer> timer = loop.createTimer("once");
    int ticks = 0;
    timer->setHandler([&] {
        ++ticks;
        // The reset comes last because it destroys the timer while its handler is running; nothing
        // captured is used after it.
        timer.reset();
    });
    timer->setInterval(1);
    timer->setEnabled(true);
    for (int i = 0; i < 5; ++i) {
        clock.sleep(3);
        loop.processPendingEvents();
    }
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(timer, nullptr);
}

TEST_F(EventLoopFixture, FailureInAHandlerComesOutOfThePass) {
    auto failing = loop.createTimer("failing");
    auto other = loop.createTimer("other");
    int otherTicks = 0;
    failing->setHandler([] { throw Failure(FailureKind::Injected, "handler failed"); });
    other->setHandler([&] { ++otherTicks; });
    failing->setInterval(1);
    other->setInterval(1);
    failing->setEnabled(true);
    other->setEnabled(true);
    clock.sleep(5);
    try {
        loop.processPendingEvents();
        FAIL() << "the failure was lost";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "handler failed");
    }
    // The order of two timers due in the same pass is not fixed, so the other one may have run
    // before the throw or not at all.
    EXPECT_LE(otherTicks, 1);
    // With the failing timer off, a throw from the next pass could only be the old failure
    // delivered again.
    failing->setEnabled(false);
    clock.sleep(5);
    EXPECT_NO_THROW(loop.processPendingEvents()) << "the failure is thrown once";
}

TEST_F(EventLoopFixture, FailureInAHandlerEndsRun) {
    auto timer = loop.createTimer("t");
    timer->setHandler([] { throw std::runtime_error("bad"); });
    timer->setInterval(5);
    timer->setEnabled(true);
    // The exception must leave run with its own type, not only when it is a Failure.
    EXPECT_THROW(loop.run(), std::runtime_error);
    EXPECT_FALSE(loop.endedFromOutside());
}

}  // namespace
}  // namespace vexa::x11
