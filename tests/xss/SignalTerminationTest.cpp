// The real signal side in this process: a signal becomes one request, handed to the newest watch
// in the next pass over Qt's event queue, from whatever the program was doing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <ostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/posix/SignalTermination.h"
#include "platform/x11/QtEventLoop.h"
#include "platform/x11/QtMessageBox.h"
#include "platform/x11/SystemClock.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Named.h"
#include "tests/support/WaitStatus.h"

namespace vexa::x11 {
namespace {

using posix::SignalTermination;

using namespace std::chrono_literals;

struct SignalCase {
    const char* name;
    int signal;
};

class SignalRequestTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalRequestTest, ReachesTheNewestWatchInTheNextPass) {
    SignalTermination termination;
    QtEventLoop events;
    int older = 0, newer = 0;
    auto first = termination.watch([&] { ++older; });
    auto second = termination.watch([&] { ++newer; });

    ASSERT_EQ(raise(GetParam().signal), 0);
    EXPECT_EQ(newer, 0) << "handled inside the signal handler";
    events.processPendingEvents();
    EXPECT_EQ(newer, 1);
    EXPECT_EQ(older, 0);
    EXPECT_EQ(termination.lastSignal(), GetParam().signal);
    EXPECT_EQ(termination.endingSignal(), GetParam().signal);

    // Once the newer watch is gone, the older one gets the next request.
    second.reset();
    ASSERT_EQ(raise(GetParam().signal), 0);
    events.processPendingEvents();
    EXPECT_EQ(older, 1);
    EXPECT_EQ(newer, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalRequestTest,
                         ::testing::Values(SignalCase{"Sigterm", SIGTERM},
                                           SignalCase{"Sigint", SIGINT},
                                           SignalCase{"Sighup", SIGHUP}),
                         test::Named());

TEST(SignalTerminationTest, ASignalDuringTheFrameSleepEndsItAndIsHandledInTheNextPass) {
    SignalTermination termination;
    QtEventLoop events;
    SystemClock clock;
    int requests = 0;
    auto watch = termination.watch([&] { ++requests; });

    // Sent from another thread, which the kernel may well pick to run the handler on.
    std::thread sender([] {
        std::this_thread::sleep_for(50ms);
        kill(getpid(), SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    clock.sleep(300);
    const auto slept = std::chrono::steady_clock::now() - start;
    sender.join();
    EXPECT_LT(slept, 250ms) << "the request did not end the frame's sleep";
    EXPECT_GE(slept, 40ms);
    // Only the pass handles it: the sleep itself changes nothing.
    EXPECT_EQ(requests, 0);
    events.processPendingEvents();
    EXPECT_EQ(requests, 1);
}

TEST(SignalTerminationTest, WithNoWatchARequestEndsTheEventLoop) {
    SignalTermination termination;
    QtEventLoop events;
    bool timedOut = false;
    QTimer::singleShot(0, [] { raise(SIGTERM); });
    QTimer::singleShot(10000, [&] {
        timedOut = true;
        events.quit();
    });
    events.run();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(events.endedFromOutside());
    // Qt lets no other loop of this thread run until the application's own loop starts afresh.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

TEST(SignalTerminationTest, TheProcessEndsByTheFirstRequestsSignal) {
    SignalTermination termination;
    QtEventLoop events;
    auto watch = termination.watch([] {});
    EXPECT_EQ(termination.endingSignal(), 0);
    ASSERT_EQ(raise(SIGHUP), 0);
    // Known at once, before any pass: a request that a stuck program never reads still counts.
    EXPECT_EQ(termination.endingSignal(), SIGHUP);
    ASSERT_EQ(raise(SIGTERM), 0);
    events.processPendingEvents();
    EXPECT_EQ(termination.endingSignal(), SIGHUP);
    EXPECT_EQ(termination.lastSignal(), SIGTERM);
}

// endWithin in a process of its own, which the deadline may end. The child installs the requests
// with a deadline of kDeadlineMs, says it is ready, and then either sits in a call that no event
// pass interrupts, as Qt sits in its wait for a stopped X server's reply, or has its clean-up
// done in time: the object goes and the process lives on, to end by itself.
constexpr int kDeadlineMs = 300;

enum class Child { Stuck, CleanedUpInTime };

struct DeadlineCase {
    const char* name;
    Child child;
    int signal;
};

void PrintTo(const DeadlineCase& c, std::ostream* out) { *out << c.name; }

class DeadlineTest : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(DeadlineTest, EndsTheProcessByTheSignalOnlyWhenTheCleanUpIsLate) {
    const DeadlineCase& c = GetParam();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    test::Launch launch;
    launch.body = [&] {
        close(ready[0]);
        int stuck[2];
        if (pipe(stuck) != 0) return 10;
        {
            SignalTermination termination;
            if (!termination.endWithin(kDeadlineMs)) return 11;
            (void)!write(ready[1], "r", 1);
            char byte = 0;
            if (c.child == Child::Stuck) {
                // Nobody writes: the handler's call returns into the read again (SA_RESTART).
                (void)!read(stuck[0], &byte, 1);
                return 12;
            }
            // The request comes during the clean-up, which ends before the deadline.
            std::this_thread::sleep_for(std::chrono::milliseconds(kDeadlineMs / 3));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * kDeadlineMs));
        return 0;
    };
    launch.input = launch.output = launch.errors = test::Stream::Inherit();
    launch.ending = test::Ending::Kill;
    test::ChildProcess child(std::move(launch));
    ASSERT_TRUE(child.started());
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child did not start";
    close(ready[0]);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(child.pid(), c.signal), 0);
    const std::optional<int> ended = child.waitFor(5s);
    if (!ended) FAIL() << "the child still ran 5 s after the signal";
    const int status = *ended;
    const auto took = child.endTime() - sent;
    if (c.child == Child::Stuck) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << test::DescribeStatus(status);
        // Not before the deadline: the program's own clean-up has that long.
        EXPECT_GE(took, std::chrono::milliseconds(kDeadlineMs));
        EXPECT_LT(took, 1s);
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::DescribeStatus(status);
    }
}

INSTANTIATE_TEST_SUITE_P(Children, DeadlineTest,
                         ::testing::Values(DeadlineCase{"StuckSigterm", Child::Stuck, SIGTERM},
                                           DeadlineCase{"StuckSighup", Child::Stuck, SIGHUP},
                                           DeadlineCase{"CleanedUpInTime", Child::CleanedUpInTime,
                                                        SIGTERM}),
                         test::Named());

volatile sig_atomic_t gCustomHandlerRan = 0;
extern "C" void CustomHandler(int) { gCustomHandlerRan = 1; }

TEST(SignalTerminationTest, LeavesAnIgnoredSignalIgnoredAndPutsEarlierHandlersBack) {
    // As under nohup: SIGHUP ignored by whoever started the program.
    struct sigaction ignore {
    }, custom{}, savedHup{}, savedInt{};
    ignore.sa_handler = SIG_IGN;
    custom.sa_handler = CustomHandler;
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &savedHup), 0);
    ASSERT_EQ(sigaction(SIGINT, &custom, &savedInt), 0);
    {
        SignalTermination termination;
        QtEventLoop events;
        int requests = 0;
        auto watch = termination.watch([&] { ++requests; });
        raise(SIGHUP);
        events.processPendingEvents();
        EXPECT_EQ(requests, 0) << "an ignored SIGHUP became a request";
        raise(SIGINT);
        events.processPendingEvents();
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(gCustomHandlerRan, 0);
    }
    raise(SIGINT);
    EXPECT_EQ(gCustomHandlerRan, 1) << "the earlier SIGINT handler did not come back";
    sigaction(SIGHUP, &savedHup, nullptr);
    sigaction(SIGINT, &savedInt, nullptr);
}

// A request while a message box shows (a save that failed, in the dialog): nobody is there to
// press OK. The box closes and every event loop ends, the dialog's modal one with it, so the
// process ends instead of waiting on the box.
TEST(SignalTerminationTest, ARequestWhileAMessageBoxShowsClosesItAndEndsEveryLoop) {
    SignalTermination termination;
    QtMessageBox box;
    box.endOnTermination(&termination);
    auto dialog = termination.watch([] {});  // the dialog's, older than the box's
    QEventLoop dialogLoop;                   // stands for the dialog's modal loop
    bool boxReturned = false;
    QTimer::singleShot(0, [&] {
        box.show("The screen saver settings could not be read or saved.", 48,
                 "Screen Saver Settings");
        boxReturned = true;
    });
    QTimer::singleShot(200, [] { kill(getpid(), SIGTERM); });
    // Limits of the test's own, so that a box left showing fails the test instead of hanging it.
    QTimer::singleShot(3000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QMessageBox*>(w)) shown->reject();
    });
    QTimer::singleShot(5000, &dialogLoop, [&] { dialogLoop.exit(1); });
    const auto start = std::chrono::steady_clock::now();
    const int code = dialogLoop.exec();
    EXPECT_TRUE(boxReturned) << "the box is still showing";
    EXPECT_NE(code, 1) << "the dialog's loop ran on until the test's own limit";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // Every loop was told to end; a new application loop starts clean for the next tests.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

}  // namespace
}  // namespace vexa::x11
