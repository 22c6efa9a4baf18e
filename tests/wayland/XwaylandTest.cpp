// The saver as an X11 program on a Wayland session: under sway's Xwayland when asked to be, and
// under weston's, which offers no layer shell, by the backend choice itself. Each compositor
// and its session run in namespaces of their own, so their Xwayland takes no X display of the
// machine's.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Poll.h"
#include "tests/wayland/Compositor.h"
#include "tests/wayland/SaverRun.h"

namespace vexa::wayland_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSaverTitle = "Palomir Vexa Main";

#define SKIP_WITHOUT_XWAYLAND()                                                    \
    do {                                                                           \
        if (const std::string why = XwaylandUnavailable(); !why.empty())           \
            GTEST_SKIP() << "no Xwayland in a namespace of its own here: " << why; \
    } while (false)

// The X window of the saver, viewable and of that geometry; the native saver has none.
bool XWindowCovers(Compositor& c, const std::string& geometry, Ms within = 10s) {
    return test::PollUntil([&] { return c.viewableXWindow(kSaverTitle) == geometry; }, within,
                           100ms);
}

// Under sway's Xwayland the X11 saver's one window covers both outputs; the text is on the
// first monitor of Xwayland's RandR, and a key typed through the compositor ends the run.
TEST(XwaylandSaverTest, TheX11SaverCoversEveryOutputUnderSwaysXwayland) {
    SKIP_WITHOUT_XWAYLAND();
    Compositor c({{1024, 768, 0, 0, 1}, {800, 600, 1024, 0, 1}}, Compositor::Kind::Sway,
                 Compositor::Xwayland::On);
    ASSERT_TRUE(c.ok()) << c.error();
    SaverRun run(c, {"VEXA_BACKEND=x11"});
    ASSERT_TRUE(XWindowCovers(c, "1824x768+0+0"))
        << "no X window over both outputs: " << c.viewableXWindow(kSaverTitle) << "\n"
        << run.client().output();
    EXPECT_TRUE(run.covers("HEADLESS-1")) << run.looks();
    ASSERT_FALSE(run.client().waitFor(0ms)) << run.client().output();
    Client key = c.start({"wtype", "-s", "300", "-k", "a", "-s", "300"});
    const auto code = run.client().waitFor(5000ms);
    ASSERT_TRUE(code) << "the key did not end the run";
    EXPECT_EQ(*code, 0) << run.client().output();
    EXPECT_EQ(run.client().output(), "");
}

// Xwayland's RandR lists 800x600 and refuses to set it (X error 8): with Auto Res on, the X11
// saver says so in one line and runs at the full size, and no output's mode changes.
TEST(XwaylandSaverTest, AutoResRefusedByXwaylandGoesOnAtTheFullSize) {
    SKIP_WITHOUT_XWAYLAND();
    Compositor c({{1024, 768, 0, 0, 1}}, Compositor::Kind::Sway, Compositor::Xwayland::On);
    ASSERT_TRUE(c.ok()) << c.error();
    c.writeSettings({{"Settings - Advanced", {{"Auto Res", "1"}}}});
    const std::string before = c.modes();
    ASSERT_NE(before.find("1024x768"), std::string::npos) << before;
    SaverRun run(c, {"VEXA_BACKEND=x11"});
    ASSERT_TRUE(XWindowCovers(c, "1024x768+0+0")) << run.client().output();
    EXPECT_TRUE(run.covers("HEADLESS-1")) << run.looks();
    EXPECT_EQ(run.client().output(),
              "vexascr: the screen cannot become 800x600 (X error 8); the saver goes on at "
              "1024x768\n");
    EXPECT_EQ(c.modes(), before);
    ASSERT_FALSE(run.client().waitFor(0ms)) << run.client().output();
    Client key = c.start({"wtype", "-s", "300", "-k", "a", "-s", "300"});
    const auto code = run.client().waitFor(5000ms);
    ASSERT_TRUE(code) << "the key did not end the run";
    EXPECT_EQ(*code, 0) << run.client().output();
    EXPECT_EQ(c.modes(), before);
}

// weston offers no layer shell: on its session the saver runs on the X11 backend, through its
// Xwayland, with no variable set. (weston has no virtual keyboard for wtype: the key goes
// through Xwayland's XTEST.)
TEST(XwaylandSaverTest, WestonWithoutTheLayerShellGetsTheX11Saver) {
    SKIP_WITHOUT_XWAYLAND();
    Compositor c({{1024, 768, 0, 0, 1}}, Compositor::Kind::Weston, Compositor::Xwayland::On);
    ASSERT_TRUE(c.ok()) << c.error();
    SaverRun run(c);
    ASSERT_TRUE(XWindowCovers(c, "1024x768+0+0"))
        << "no X window over the output: " << run.client().output();
    // Its first picture drawn, and then the run goes on.
    std::this_thread::sleep_for(1000ms);
    ASSERT_FALSE(run.client().waitFor(0ms)) << run.client().output();
    ASSERT_EQ(c.run({"xdotool", "key", "a"}), 0);
    const auto code = run.client().waitFor(5000ms);
    ASSERT_TRUE(code) << "the key did not end the run";
    EXPECT_EQ(*code, 0) << run.client().output();
    EXPECT_EQ(run.client().output(), "");
}

}  // namespace
}  // namespace vexa::wayland_test
