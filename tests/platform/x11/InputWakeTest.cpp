#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/x11/InputWake.h"
#include "platform/x11/SystemClock.h"
#include "tests/platform/x11/X11TestEnv.h"
#include "tests/support/Xdotool.h"

namespace vexa::x11 {
namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

Ms Since(SteadyClock::time_point start) {
    return std::chrono::duration_cast<Ms>(SteadyClock::now() - start);
}

// xdotool with args on the test display after a pause, from a process of its own.
test::XdotoolRun XdotoolLater(Ms pause, const std::vector<std::string>& args) {
    return test::XdotoolRun(test::gServer->name(), args, pause);
}

// Another client holding the keyboard and the pointer, as the saver's window does.
class Grabber {
public:
    Grabber() : dpy_(XOpenDisplay(nullptr)) {
        if (!dpy_) return;
        const Window root = DefaultRootWindow(dpy_);
        keyboard_ = XGrabKeyboard(dpy_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                    GrabSuccess;
        pointer_ =
            XGrabPointer(dpy_, root, False, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        XSync(dpy_, False);
    }
    // Closing the connection makes the server release both grabs, so the next round can take them
    // again.
    ~Grabber() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;
    bool holds() const { return keyboard_ && pointer_; }

private:
    Display* dpy_;
    bool keyboard_ = false;
    bool pointer_ = false;
};

TEST(InputWakeTest, WaitsTheWholeTimeWithoutInput) {
    InputWake wake;
    ASSERT_TRUE(wake.available()) << "the test display has no XInput 2.2";
    const auto start = SteadyClock::now();
    EXPECT_FALSE(wake.wait(150));
    EXPECT_GE(Since(start).count(), 150);
}

TEST(InputWakeTest, EveryKindOfInputEndsTheWaitWhileAnotherClientGrabsTheDevices) {
    const std::vector<std::vector<std::string>> inputs = {
        {"key", "a"}, {"key", "Shift_L"}, {"click", "1"}, {"mousemove_relative", "--", "1", "0"}};
    InputWake wake;
    ASSERT_TRUE(wake.available());
    for (const auto& input : inputs) {
        SCOPED_TRACE(input[0] + " " + input[1]);
        Grabber grabber;
        ASSERT_TRUE(grabber.holds());
        while (wake.wait(100)) {}  // until what came before has passed
        const auto start = SteadyClock::now();
        test::XdotoolRun sender = XdotoolLater(Ms(200), input);
        EXPECT_TRUE(wake.wait(10000));
        EXPECT_LT(Since(start).count(), 5000);
        EXPECT_TRUE(sender.finish());
    }
}

TEST(InputWakeTest, InputSinceTheLastWaitEndsTheNextOneAtOnce) {
    InputWake wake;
    ASSERT_TRUE(wake.available());
    while (wake.wait(100)) {}
    ASSERT_TRUE(XdotoolLater(Ms(0), {"key", "a"}).finish());
    const auto start = SteadyClock::now();
    EXPECT_TRUE(wake.wait(10000));
    EXPECT_LT(Since(start).count(), 5000);
}

TEST(InputWakeTest, AMotionThatMovesNothingDoesNotEndTheWait) {
    InputWake wake;
    ASSERT_TRUE(wake.available());
    // Into the corner by a motion of the device, which the wait sees; a jump there would not
    // be one.
    ASSERT_TRUE(XdotoolLater(Ms(0), {"mousemove_relative", "--", "-5000", "-5000"}).finish());
    while (wake.wait(100)) {}
    // Pushed on against the corner: the device moves, the pointer does not. Ending the wait
    // on that would turn a slow run into a fast one for as long as the user pushes.
    const auto start = SteadyClock::now();
    test::XdotoolRun sender = XdotoolLater(Ms(100), {"mousemove_relative", "--", "-5", "-5"});
    EXPECT_FALSE(wake.wait(1000));
    EXPECT_GE(Since(start).count(), 1000);
    EXPECT_TRUE(sender.finish());
    // Out of the corner it is a move, and ends the wait.
    test::XdotoolRun out = XdotoolLater(Ms(100), {"mousemove_relative", "--", "5", "5"});
    EXPECT_TRUE(wake.wait(10000));
    EXPECT_TRUE(out.finish());
}

TEST(InputWakeTest, InputFromTheMomentOfWatchEndsTheFirstWaitAtOnce) {
    InputWake wake;
    // The saver's window goes on the screen here; the key comes before the first pause.
    wake.watch();
    ASSERT_TRUE(XdotoolLater(Ms(0), {"key", "a"}).finish());
    const auto start = SteadyClock::now();
    EXPECT_TRUE(wake.wait(10000));
    EXPECT_LT(Since(start).count(), 5000);
}

TEST(SystemClockTest, InputEndsASleep) {
    SystemClock clock;
    clock.sleep(100);  // connects, and takes what came before
    const auto start = SteadyClock::now();
    test::XdotoolRun sender = XdotoolLater(Ms(200), {"key", "a"});
    clock.sleep(10000);
    EXPECT_LT(Since(start).count(), 5000);
    EXPECT_TRUE(sender.finish());
}

}  // namespace
}  // namespace vexa::x11
