// Several monitors as a user has them: the real vexascr /S on a private Xvnc laid out as two or
// three monitors, real outputs (as a VNC viewer asks for them) or monitors made by hand (xrandr
// --setmonitor). Every monitor has a bright window on it and the root is white: the saver must
// leave none of it in view, and its text must stay on the primary monitor.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/support/Named.h"
#include "tests/support/RandrLook.h"
#include "tests/support/VncLayout.h"
#include "tests/support/XResources.h"
#include "tests/support/XServer.h"

namespace vexa::e2e {
namespace {

constexpr const char* kSaverTitle = "Palomir Vexa Main";
constexpr double kTextShare = 0.6;
constexpr std::uint32_t kRoot = 0xFFFFFF;
// None of them a text colour's hue.
constexpr std::uint32_t kBright[] = {0xFF8000, 0x80FF00, 0xFF0080};

struct Monitor {
    const char* output;  // for a monitor made by hand: its output, or "none"; else the output
    Box area;
    bool primary = false;
    const char* madeByHand = nullptr;  // the monitor's name when made by hand
};

struct Layout {
    const char* name;
    int width, height;  // the X screen
    std::vector<Monitor> monitors;
};

std::ostream& operator<<(std::ostream& out, const Layout& l) { return out << l.name; }

Box PrimaryOf(const Layout& l) {
    for (const Monitor& m : l.monitors)
        if (m.primary) return m.area;
    return l.monitors.front().area;
}

// Lays the monitors out: a server with real outputs, or monitors made by hand.
::testing::AssertionResult LayOut(const test::XServer& server, const Layout& l) {
    if (l.monitors.front().madeByHand) {
        for (const Monitor& m : l.monitors) {
            const std::string name = (m.primary ? "*" : "") + std::string(m.madeByHand);
            if (!test::SetMonitor(server.name(), name,
                                  {m.area.x, m.area.y, m.area.width, m.area.height}, m.output))
                return ::testing::AssertionFailure() << "cannot make monitor " << name;
        }
    } else {
        std::vector<test::VncScreen> screens;
        for (const Monitor& m : l.monitors)
            screens.push_back({m.area.x, m.area.y, m.area.width, m.area.height});
        const std::string why = test::SetVncLayout(server.vncSocket(), l.width, l.height, screens);
        if (!why.empty()) return ::testing::AssertionFailure() << why;
        for (const Monitor& m : l.monitors)
            if (m.primary && !test::SetPrimaryOutput(server.name(), m.output))
                return ::testing::AssertionFailure() << "cannot make " << m.output << " primary";
    }
    const auto monitors = test::Monitors(server.name());
    if (monitors.size() != l.monitors.size())
        return ::testing::AssertionFailure()
               << "the server shows " << monitors.size() << " monitors";
    return ::testing::AssertionSuccess();
}

// The saver's window, viewable and placed at where; 0 when none is within the deadline.
unsigned long WaitForCover(XClient& look, const Box& where, Ms deadline) {
    unsigned long window = 0;
    test::PollUntil(
        [&] {
            for (unsigned long w : look.topLevelsTitled(kSaverTitle))
                if (look.viewable(w) && look.rootGeometry(w) == where) window = w;
            return window != 0;
        },
        deadline);
    return window;
}

// The surface the text is drawn on: the saver window's viewable child. The text control's
// rectangle lies inside it; the surface covers what the text may reach, the primary monitor.
std::optional<Box> TextSurface(XClient& look, unsigned long window) {
    for (unsigned long child : look.children(window))
        if (look.viewable(child)) return look.rootGeometry(child);
    return std::nullopt;
}

// The surface covers the primary monitor and nothing else, give or take slack pixels at each
// edge (the logical pixel Qt rounds a scaled window's edges to).
::testing::AssertionResult SurfaceOn(const Box& surface, const Box& primary, int slack = 0) {
    if (std::abs(surface.x - primary.x) > slack || std::abs(surface.y - primary.y) > slack ||
        std::abs(surface.right() - primary.right()) > slack ||
        std::abs(surface.bottom() - primary.bottom()) > slack)
        return ::testing::AssertionFailure()
               << "the text's surface is " << surface.width << "x" << surface.height << "+"
               << surface.x << "+" << surface.y << ", not the primary monitor's " << primary.width
               << "x" << primary.height << "+" << primary.x << "+" << primary.y;
    return ::testing::AssertionSuccess();
}

// Nothing of what lies below shows: not the root's white, not a bright window.
::testing::AssertionResult NothingBelowShows(const Picture& p) {
    for (std::uint32_t colour : {kRoot, kBright[0], kBright[1], kBright[2]}) {
        const auto n = std::count(p.pixels.begin(), p.pixels.end(), colour);
        if (n > 0)
            return ::testing::AssertionFailure()
                   << n << " pixels of " << std::hex << colour << " show";
    }
    return ::testing::AssertionSuccess();
}

bool Inside(const Box& box, const Box& area) {
    return box.x >= area.x && box.y >= area.y && box.right() <= area.right() &&
           box.bottom() <= area.bottom();
}

class MonitorsTest : public ::testing::TestWithParam<Layout> {};

TEST_P(MonitorsTest, EveryMonitorIsCoveredAndTheTextStaysOnThePrimary) {
    const Layout& l = GetParam();
    test::XServer server(test::XServer::Kind::Xvnc, l.width, l.height);
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(LayOut(server, l));
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    const Box screen{0, 0, l.width, l.height};
    ASSERT_EQ(look.screen(), screen);
    look.paintRoot(kRoot);
    for (std::size_t i = 0; i < l.monitors.size(); ++i) {
        const Box& a = l.monitors[i].area;
        MapWindow(look, "A bright window", {a.x + 40, a.y + 40, a.width - 80, a.height - 80},
                  kBright[i % 3]);
    }
    SaveShot(look.picture(), std::string("monitors-") + l.name + "-before");

    test::TempFolder config{"vexa-e2e"};
    Vexascr saver(server.name(), config.path());
    const unsigned long window = WaitForCover(look, screen, 20000ms);
    ASSERT_NE(window, 0u) << "no saver window over the whole screen; it said: " << saver.errors();
    const Box primary = PrimaryOf(l);
    ASSERT_TRUE(test::PollUntil([&] { return look.picture().litBox().has_value(); }, 20000ms))
        << "no text";
    const std::optional<Box> surface = TextSurface(look, window);
    ASSERT_TRUE(surface);
    EXPECT_TRUE(SurfaceOn(*surface, primary));

    Picture widest;
    const std::optional<Box> all = SwingBox(look, kFramesOfATurn, &widest);
    ASSERT_TRUE(all) << "fewer than a turn of frames in a minute";
    SaveShot(widest, std::string("monitors-") + l.name + "-during");
    EXPECT_TRUE(NothingBelowShows(widest));
    EXPECT_TRUE(NothingBelowShows(look.picture()));
    // Everything lit over a whole turn lies on the primary monitor, about its middle.
    EXPECT_TRUE(Inside(*all, primary))
        << all->x << "," << all->y << " to " << all->right() << "," << all->bottom();
    EXPECT_TRUE(SwingsAboutTheMiddle(*all, primary, kTextShare));

    ASSERT_TRUE(Xdotool(server.name(), {"key", "space"}));
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code) << "still running 10 s after the key";
    EXPECT_EQ(*code, 0) << saver.errors();
}

// Xvnc takes a layout only within its screen; its outputs are VNC-0, VNC-1, ... in order.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MonitorsTest,
    ::testing::Values(
        // The two halves of one output, as xrandr --setmonitor makes them.
        Layout{
            "TwoSideBySideMadeByHand",
            2048,
            768,
            {{"VNC-0", {0, 0, 1024, 768}, true, "L"}, {"none", {1024, 0, 1024, 768}, false, "R"}}},
        // A 1920x1080 primary with a 1280x1024 to its left: a strip below the smaller one.
        Layout{"PrimaryWithASmallerOneToItsLeft",
               3200,
               1080,
               {{"VNC-0", {0, 0, 1280, 1024}}, {"VNC-1", {1280, 0, 1920, 1080}, true}}},
        // Three of different sizes, with gaps between them, the primary the middle one.
        Layout{"ThreeWithGaps",
               3200,
               1024,
               {{"VNC-0", {0, 200, 1024, 768}},
                {"VNC-1", {1100, 0, 1280, 1024}, true},
                {"VNC-2", {2400, 0, 800, 600}}}},
        // Stacked, the primary below, none marked: the first monitor is the primary one.
        Layout{"StackedMadeByHand",
               1024,
               1536,
               {{"none", {0, 768, 1024, 768}, false, "Below"},
                {"VNC-0", {0, 0, 1024, 768}, false, "Above"}}}),
    test::Named());

// ---- changes during a run ----------------------------------------------------------------------

struct Change {
    const char* name;
    Layout from;
    std::function<bool(const test::XServer&)> change;
    Box screen;   // the X screen afterwards
    Box primary;  // the primary monitor afterwards
};

std::ostream& operator<<(std::ostream& out, const Change& c) { return out << c.name; }

class MonitorChangeTest : public ::testing::TestWithParam<Change> {};

// Within a second the window covers the new screen; the text control follows the primary
// monitor, and the run goes on until the mouse moves.
TEST_P(MonitorChangeTest, TheWindowAndTheTextFollowAndTheRunGoesOn) {
    const Change& c = GetParam();
    test::XServer server(test::XServer::Kind::Xvnc, c.from.width, c.from.height);
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(LayOut(server, c.from));
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    look.paintRoot(kRoot);
    test::TempFolder config{"vexa-e2e"};
    Vexascr saver(server.name(), config.path());
    const unsigned long window = WaitForCover(look, {0, 0, c.from.width, c.from.height}, 20000ms);
    ASSERT_NE(window, 0u) << saver.errors();
    ASSERT_TRUE(test::PollUntil([&] { return look.picture().litBox().has_value(); }, 20000ms))
        << "no text";

    ASSERT_TRUE(c.change(server));
    const auto changed = SteadyClock::now();
    ASSERT_TRUE(test::PollUntil([&] { return look.screen() == c.screen; }, 5000ms))
        << "the server did not change";
    ASSERT_EQ(WaitForCover(look, c.screen, 1000ms - std::min(Since(changed), 1000ms)), window)
        << "the window does not cover the new screen a second after the change; it is "
        << look.rootGeometry(window).width << "x" << look.rootGeometry(window).height;
    EXPECT_TRUE(test::PollUntil(
        [&] {
            const auto surface = TextSurface(look, window);
            return surface && SurfaceOn(*surface, c.primary);
        },
        1000ms))
        << SurfaceOn(TextSurface(look, window).value_or(Box{}), c.primary).message();
    const std::optional<Box> all = SwingBox(look, kFramesOfATurn / 2);
    ASSERT_TRUE(all) << "the text stopped";
    EXPECT_TRUE(Inside(*all, c.primary));
    const Picture after = look.picture();
    SaveShot(after, std::string("monitor-change-") + c.name);
    EXPECT_TRUE(NothingBelowShows(after));
    EXPECT_TRUE(saver.running()) << "the change ended the run: " << saver.errors();

    // The user's own move still ends it, wherever the server put the pointer.
    ASSERT_TRUE(Xdotool(server.name(), {"mousemove_relative", "--", "-30", "20"}));
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code) << "still running 10 s after the mouse moved";
    EXPECT_EQ(*code, 0) << saver.errors();
}

const Layout kTwoOutputs{
    "TwoOutputs", 2048, 768, {{"VNC-0", {0, 0, 1024, 768}, true}, {"VNC-1", {1024, 0, 1024, 768}}}};
const Layout kOneOutput{"OneOutput", 1024, 768, {{"VNC-0", {0, 0, 1024, 768}}}};
const Layout kHalves{
    "Halves",
    2048,
    768,
    {{"VNC-0", {0, 0, 1024, 768}, true, "L"}, {"none", {1024, 0, 1024, 768}, false, "R"}}};

INSTANTIATE_TEST_SUITE_P(
    Changes, MonitorChangeTest,
    ::testing::Values(
        Change{"AMonitorPluggedIn",
               kOneOutput,
               [](const test::XServer& s) {
                   return test::SetVncLayout(s.vncSocket(), 2304, 1024,
                                             {{0, 0, 1024, 768}, {1024, 0, 1280, 1024}})
                              .empty() &&
                          test::SetPrimaryOutput(s.name(), "VNC-1");
               },
               {0, 0, 2304, 1024},
               {1024, 0, 1280, 1024}},
        Change{"AMonitorUnplugged",
               kTwoOutputs,
               [](const test::XServer& s) {
                   return test::SetVncLayout(s.vncSocket(), 1024, 768, {{0, 0, 1024, 768}}).empty();
               },
               {0, 0, 1024, 768},
               {0, 0, 1024, 768}},
        // The screen keeps its size; the primary monitor is gone, the first one left is primary.
        Change{"ThePrimaryOutputSwitchedOff",
               kTwoOutputs,
               [](const test::XServer& s) { return test::SwitchOutputOff(s.name(), "VNC-0"); },
               {0, 0, 2048, 768},
               {1024, 0, 1024, 768}},
        Change{"AnotherMonitorMadePrimary",
               kHalves,
               [](const test::XServer& s) {
                   return test::DeleteMonitor(s.name(), "R") &&
                          test::SetMonitor(s.name(), "*R", {1024, 0, 1024, 768});
               },
               {0, 0, 2048, 768},
               {1024, 0, 1024, 768}},
        Change{"AMonitorDeleted",
               kHalves,
               [](const test::XServer& s) { return test::DeleteMonitor(s.name(), "L"); },
               {0, 0, 2048, 768},
               {1024, 0, 1024, 768}}),
    test::Named());

// ---- a lowered resolution on two monitors ------------------------------------------------------

enum class Ending { Key, Sigterm, Sigkill };

struct LoweredCase {
    const char* name;
    Ending ending;
};

std::ostream& operator<<(std::ostream& out, const LoweredCase& c) { return out << c.name; }

class LoweredOnTwoMonitorsTest : public ::testing::TestWithParam<LoweredCase> {};

// Only the primary monitor (the right one) is lowered; the screen shrinks to the box around
// both, which the window covers whole; and however the run ends, both come back as they were.
TEST_P(LoweredOnTwoMonitorsTest, OnlyThePrimaryIsLoweredAndComesBack) {
    const LoweredCase& c = GetParam();
    const Layout l{"TwoOutputs",
                   2048,
                   768,
                   {{"VNC-0", {0, 0, 1024, 768}}, {"VNC-1", {1024, 0, 1024, 768}, true}}};
    test::XServer server(test::XServer::Kind::Xvnc, l.width, l.height);
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(LayOut(server, l));
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    look.paintRoot(kRoot);
    MapWindow(look, "A bright window", {40, 40, 944, 688}, kBright[0]);
    MapWindow(look, "A bright window", {1064, 40, 944, 688}, kBright[1]);
    const auto before = test::Outputs(server.name());
    const Box screenBefore = look.screen();

    test::TempFolder config{"vexa-e2e"};
    WriteSettings(config.path(), {{"Settings - Advanced", "Auto Res", "1"}});
    Vexascr saver(server.name(), config.path());
    const Box during{0, 0, 1824, 768};
    ASSERT_TRUE(test::PollUntil([&] { return look.screen() == during; }, 20000ms))
        << "the screen is " << look.screen().width << "x" << look.screen().height << "; "
        << saver.errors();
    const unsigned long window = WaitForCover(look, during, 5000ms);
    ASSERT_NE(window, 0u) << "the window does not cover the lowered screen; " << saver.errors();
    for (const test::OutputArea& o : test::Outputs(server.name())) {
        const test::Area want =
            o.name == "VNC-1" ? test::Area{1024, 0, 800, 600} : test::Area{0, 0, 1024, 768};
        EXPECT_EQ(o.area, want) << o.name;
    }
    const Box primary{1024, 0, 800, 600};
    ASSERT_TRUE(test::PollUntil([&] { return look.picture().litBox().has_value(); }, 20000ms))
        << "no text";
    const auto surface = TextSurface(look, window);
    ASSERT_TRUE(surface);
    EXPECT_TRUE(SurfaceOn(*surface, primary));
    Picture widest;
    const std::optional<Box> all = SwingBox(look, kFramesOfATurn / 2, &widest);
    ASSERT_TRUE(all);
    SaveShot(widest, std::string("lowered-two-monitors-") + c.name);
    EXPECT_TRUE(Inside(*all, primary));
    EXPECT_TRUE(NothingBelowShows(widest));

    switch (c.ending) {
        case Ending::Key:
            ASSERT_TRUE(Xdotool(server.name(), {"key", "space"}));
            break;
        case Ending::Sigterm:
            saver.signal(SIGTERM);
            break;
        case Ending::Sigkill:
            saver.signal(SIGKILL);
            break;
    }
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code) << "still running 10 s after the ending";
    if (c.ending == Ending::Sigkill) {
        EXPECT_EQ(*code, 128 + SIGKILL);
        // The guardian puts it back a moment later.
        EXPECT_TRUE(test::PollUntil([&] { return look.screen() == screenBefore; }, 2500ms));
    } else {
        // Put back by the saver itself, which then ends by the signal that asked it to.
        EXPECT_EQ(*code, c.ending == Ending::Sigterm ? 128 + SIGTERM : 0) << saver.errors();
    }
    EXPECT_EQ(look.screen(), screenBefore);
    EXPECT_EQ(test::Outputs(server.name()), before);
}

INSTANTIATE_TEST_SUITE_P(Endings, LoweredOnTwoMonitorsTest,
                         ::testing::Values(LoweredCase{"Key", Ending::Key},
                                           LoweredCase{"Sigterm", Ending::Sigterm},
                                           LoweredCase{"Sigkill", Ending::Sigkill}),
                         test::Named());

// ---- HiDPI
// ---------------------------------------------------------------------------------------

struct HiDpiCase {
    const char* name;
    Layout layout;
    std::vector<std::string> env;
    const char* resources;  // X resources on the root
    int scale;              // the primary monitor's, rounded up: the grid Qt places windows on
};

std::ostream& operator<<(std::ostream& out, const HiDpiCase& c) { return out << c.name; }

class HiDpiTest : public ::testing::TestWithParam<HiDpiCase> {};

// However Qt is told to scale, the window covers every device pixel of every monitor, the text's
// surface the primary monitor's (give or take the logical pixel Qt rounds a window's edges to),
// and the text swings by its share of the primary monitor's device pixels.
TEST_P(HiDpiTest, EveryDevicePixelIsCoveredAndTheControlKeepsItsDeviceSize) {
    const HiDpiCase& c = GetParam();
    const Layout& l = c.layout;
    test::XServer server(test::XServer::Kind::Xvnc, l.width, l.height);
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(LayOut(server, l));
    if (*c.resources) {
        ASSERT_TRUE(test::SetXResources(server.name(), c.resources));
    }
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    look.paintRoot(kRoot);
    for (std::size_t i = 0; i < l.monitors.size(); ++i) {
        const Box& a = l.monitors[i].area;
        MapWindow(look, "A bright window", {a.x + 40, a.y + 40, a.width - 80, a.height - 80},
                  kBright[i % 3]);
    }

    test::TempFolder config{"vexa-e2e"};
    Vexascr saver(server.name(), config.path(), {"/S"}, c.env);
    const Box screen{0, 0, l.width, l.height};
    const unsigned long window = WaitForCover(look, screen, 20000ms);
    ASSERT_NE(window, 0u) << "no saver window over every device pixel; it said: " << saver.errors();
    ASSERT_TRUE(test::PollUntil([&] { return look.picture().litBox().has_value(); }, 20000ms))
        << "no text";
    const Box primary = PrimaryOf(l);
    const std::optional<Box> surface = TextSurface(look, window);
    ASSERT_TRUE(surface);
    EXPECT_TRUE(SurfaceOn(*surface, primary, c.scale));

    Picture widest;
    const std::optional<Box> all = SwingBox(look, kFramesOfATurn / 2, &widest);
    ASSERT_TRUE(all);
    SaveShot(widest, std::string("hidpi-") + c.name);
    EXPECT_TRUE(NothingBelowShows(widest));
    EXPECT_TRUE(Inside(*all, primary));
    // Sized by its share of the primary monitor's device pixels, not of its logical ones.
    EXPECT_TRUE(SwingsAboutTheMiddle(*all, primary, kTextShare));

    ASSERT_TRUE(Xdotool(server.name(), {"key", "space"}));
    const std::optional<int> code = saver.waitFor(10000ms);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << saver.errors();
}

const Layout kSingle{"Single", 1024, 768, {{"VNC-0", {0, 0, 1024, 768}}}};
const Layout kRightPrimary{"RightPrimary",
                           2048,
                           768,
                           {{"VNC-0", {0, 0, 1024, 768}}, {"VNC-1", {1024, 0, 1024, 768}, true}}};
const Layout kLeftPrimary{"LeftPrimary",
                          2048,
                          768,
                          {{"VNC-0", {0, 0, 1024, 768}, true}, {"VNC-1", {1024, 0, 1024, 768}}}};

INSTANTIATE_TEST_SUITE_P(
    Scales, HiDpiTest,
    ::testing::Values(
        HiDpiCase{"XftDpi192", kSingle, {}, "Xft.dpi:\t192\n", 2},
        HiDpiCase{"QtScaleFactor2", kSingle, {"QT_SCALE_FACTOR=2"}, "", 2},
        HiDpiCase{"QtScaleFactor1_5", kSingle, {"QT_SCALE_FACTOR=1.5"}, "", 2},
        HiDpiCase{"QtScaleFactor2OnTwoMonitors", kRightPrimary, {"QT_SCALE_FACTOR=2"}, "", 2},
        HiDpiCase{"XftDpi192OnTwoMonitors", kRightPrimary, {}, "Xft.dpi:\t192\n", 2},
        // One scale per monitor: the primary scaled, the other not, and the other
        // way round.
        HiDpiCase{
            "ScaledPrimary", kRightPrimary, {"QT_SCREEN_SCALE_FACTORS=VNC-0=1;VNC-1=2"}, "", 2},
        HiDpiCase{
            "ScaledNeighbour", kLeftPrimary, {"QT_SCREEN_SCALE_FACTORS=VNC-0=1;VNC-1=2"}, "", 1}),
    test::Named());

// ---- the dialog ---------------------------------------------------------------------------------

class DialogOnTwoMonitorsTest : public ::testing::TestWithParam<int> {};

// The settings dialog opens in the middle of the primary monitor (the right one here, the
// pointer resting on the left), at twice its size when scaled twice.
TEST_P(DialogOnTwoMonitorsTest, OpensCentredOnThePrimaryMonitor) {
    const int scale = GetParam();
    test::XServer server(test::XServer::Kind::Xvnc, kRightPrimary.width, kRightPrimary.height);
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(LayOut(server, kRightPrimary));
    ASSERT_TRUE(Xdotool(server.name(), {"mousemove", "300", "300"}));
    XClient look(server.name());
    ASSERT_TRUE(look.ok());
    test::TempFolder config{"vexa-e2e"};
    Vexascr dialog(server.name(), config.path(), {"/C"},
                   {"QT_SCALE_FACTOR=" + std::to_string(scale)});
    unsigned long window = 0;
    ASSERT_TRUE(test::PollUntil(
        [&] {
            for (unsigned long w : look.topLevelsTitled("  Screen Saver Settings"))
                if (look.viewable(w)) window = w;
            return window != 0;
        },
        20000ms))
        << dialog.errors();
    const Box g = look.rootGeometry(window);
    // For a person to look at: the whole dialog drawn, nothing cut off at its scale.
    Picture drawn;
    test::PollUntil(
        [&] {
            drawn = look.picture();
            return drawn.litBox(g).has_value();
        },
        5000ms);
    std::this_thread::sleep_for(300ms);
    SaveShot(look.picture(), "dialog-two-monitors-scale-" + std::to_string(scale));
    const Box primary = PrimaryOf(kRightPrimary);
    EXPECT_LE(std::abs(g.x + g.width / 2 - (primary.x + primary.width / 2)), scale);
    EXPECT_LE(std::abs(g.y + g.height / 2 - (primary.y + primary.height / 2)), scale);
    EXPECT_TRUE(Inside(g, primary));
    EXPECT_TRUE(dialog.running()) << dialog.errors();
    // Ended as a desktop's logout ends it: as Cancel.
    dialog.signal(SIGTERM);
    const std::optional<int> code = dialog.waitFor(10000ms);
    ASSERT_TRUE(code) << "the dialog did not close";
    EXPECT_EQ(*code, 128 + SIGTERM) << dialog.errors();
}

INSTANTIATE_TEST_SUITE_P(Scales, DialogOnTwoMonitorsTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "Scale" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace vexa::e2e
