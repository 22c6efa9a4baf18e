// The saver window on a real X server, looked at from a second, raw connection.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Failure.h"
#include "platform/ControlFactory.h"
#include "platform/ResolutionChanger.h"
#include "platform/TextRenderer.h"
#include "platform/x11/QtCursor.h"
#include "platform/x11/RealPlatform.h"
#include "platform/x11/X11HostWindows.h"
#include "platform/x11/X11SaverWindow.h"
#include "tests/saverwindow/QtReaderHold.h"
#include "tests/saverwindow/TestSupport.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XClient.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

using vexa::x11::X11SaverWindow;
using vexa::x11::X11WindowSystem;

// Runs the X11 saver window on a test server and judges it by what a separate X connection sees:
// place, stacking, pixels, names and grabs. The fixture connects the window's handlers to a record
// of clicks, keys, moves and close requests. Input comes from xdotool and is handled only while
// PumpUntil or PumpFor runs, so a test acts, pumps and then checks. Tests on the managed fixture
// run twice, without a window manager and under Openbox.
const std::string kTitle = "Palomir Vexa Main";
// The test server: 1024 by 768 pixels at 96 dpi, so 15 twips to the pixel.
constexpr int kScreenW = 1024, kScreenH = 768;
// 1440 twips to the inch over 96 dots to the inch gives 15. Whole pixels times 15 are exact in a
// float, so positions can be compared with ==.
constexpr float kTwips = 15.0f;
// Screen pixels read as 0xRRGGBB, while setBackgroundColor takes red in the low byte. Black and
// white are the same in both orders.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A plain white window of another program, placed where the user asked; a window manager frames
// it unless overrideRedirect.
XWindow MapOtherWindow(XClient& x, const std::string& title, Box where, bool overrideRedirect) {
    // The window belongs to the probe's X connection, not to Qt's, so the saver window meets it as
    // another program's, unlike a QWindow made in this process.
    NewWindow other;
    other.where = where;
    other.rgb = kWhite;
    other.title = title;
    other.overrideRedirect = overrideRedirect;
    other.userPlaced = true;
    return x.makeWindow(other);
}

// A pointer position in twips, as the mouseMove handler receives it.
struct Move {
    float x, y;
    bool operator==(const Move&) const = default;
};

// What the handlers set by create() have recorded since the test began. Nothing resets it between
// steps: a test clears keys itself and compares clicks with a running total.
struct Seen {
    int clicks = 0;
    int closes = 0;
    std::vector<std::pair<int, int>> keys;  // code, shift
    std::vector<Move> moves;
};

// Names a picture after the running test, so that tests and parameters do not overwrite each
// other's. Names of parameterized tests contain slashes, which would be taken for directories:
// Managers/SaverWindowManagedTest becomes Managers_SaverWindowManagedTest.
std::string ArtifactName(const std::string& what) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name() + "-" + what;
    for (char& c : name)
        if (c == '/') c = '_';
    return OutputFile("saverwindow-" + name + ".png");
}

class SaverWindowTest : public testing::Test {
protected:
    void SetUp() override {
        probe = std::make_unique<XClient>(TestDisplay());
        ASSERT_TRUE(probe->ok()) << "no second connection to " << TestDisplay();
    }

    // The caller owns the window. Its handlers point into this fixture, which is sound because a
    // window held in a test body is destroyed before the fixture is.
    std::unique_ptr<SaverWindow> create(const std::string& title = kTitle) {
        auto w = system.createSaverWindow(title);
        SaverWindowHandlers h;
        h.click = [this] { ++seen.clicks; };
        h.keyDown = [this](int code, int shift) { seen.keys.emplace_back(code, shift); };
        h.mouseMove = [this](int, int, float x, float y) { seen.moves.push_back({x, y}); };
        h.closeRequested = [this] { ++seen.closes; };
        w->setHandlers(std::move(h));
        return w;
    }

    // What the saver does with its window before the loop starts.
    void showFullScreen(SaverWindow& w) {
        // Stacking, colour and place are set before show(), so the window is already black and
        // full-screen when it first appears.
        w.setTopmost();
        w.setBackgroundColor(0);
        w.moveTo(0, 0, kScreenW * kTwips, kScreenH * kTwips);
        w.show();
        ASSERT_TRUE(PumpUntil([&] { return probe->viewable(w.id()); }, 3000ms))
            << "the window never came onto the screen";
    }

    // The first move, which only tells where the pointer rests, has arrived.
    void awaitPointerAtShow() {
        // Tests that read seen.moves.back() or front() must wait here first, since neither may be
        // called on an empty vector.
        ASSERT_TRUE(PumpUntil([&] { return !seen.moves.empty(); }, 3000ms))
            << "no mouse move when the window came up under the pointer";
    }

    // Declared before the probe and created before any window, so it outlives the windows that the
    // tests make from it.
    X11WindowSystem system{nullptr};
    std::unique_ptr<XClient> probe;
    Seen seen;
};

enum class Manager { None, Openbox };

// Supplies the last part of the test name, so a failure reads .../Openbox rather than .../1.
// GoogleTest accepts only letters, digits and underscores here.
std::string ManagerName(const testing::TestParamInfo<Manager>& info) {
    return info.param == Manager::None ? "NoWindowManager" : "Openbox";
}

// Adds a window manager as the test parameter. A manager may frame, move and restack the windows
// it manages, so whatever depends on place, stacking or focus has to hold with and without one.
class SaverWindowManagedTest : public SaverWindowTest, public testing::WithParamInterface<Manager> {
protected:
    void SetUp() override {
        // GoogleTest calls only the most derived SetUp, so the probe exists only if the base
        // version is called here.
        SaverWindowTest::SetUp();
        if (GetParam() == Manager::Openbox) {
            manager = std::make_unique<WindowManager>(TestDisplay());
            ASSERT_TRUE(manager->running()) << manager->error();
        }
    }
    // Null when the parameter is None. As a member of the derived class it is destroyed before the
    // probe and the window system.
    std::unique_ptr<WindowManager> manager;
};

TEST_P(SaverWindowManagedTest, IsFoundByItsTitleFromCreationAndCoversTheScreenOnlyOnceShown) {
    auto w = create();
    probe->sync();
    // Comparing with a list of one also fails if a second window, such as a helper or a frame,
    // carries the same title.
    EXPECT_EQ(probe->windowsTitled(kTitle), std::vector<XWindow>{w->id()});
    EXPECT_FALSE(probe->viewable(w->id())) << "on the screen before show()";

    showFullScreen(*w);
    PumpFor(300ms);  // give a window manager the chance to frame or move it
    EXPECT_EQ(probe->rootGeometry(w->id()), (Box{0, 0, kScreenW, kScreenH}));
    // A manager that frames a window puts its own window between it and the root, and the
    // top-level window would then be the frame.
    EXPECT_EQ(probe->topLevelOf(w->id()), w->id()) << "framed by a window manager";
    EXPECT_EQ(probe->wmName(w->id()), kTitle);
    EXPECT_EQ(probe->netWmName(w->id()), kTitle);
    EXPECT_EQ(probe->windowsTitled(kTitle), std::vector<XWindow>{w->id()});

    // Copied now, because the object cannot be asked for its id once it is destroyed.
    const WindowId id = w->id();
    w.reset();
    probe->sync();
    EXPECT_FALSE(probe->exists(id)) << "the X window outlived its object";
    EXPECT_TRUE(probe->windowsTitled(kTitle).empty());
}

TEST_F(SaverWindowTest, TitleIsWrittenExactlyIntoBothNameProperties) {
    // Qt would append an application display name to a window title; the saver's must not change.
    QGuiApplication::setApplicationDisplayName("Vexa Tests");
    // The bytes are UTF-8: C3 84 is U+00C4, which Latin-1 has, and E2 80 93 is U+2013, which it
    // lacks. A hex escape runs on as long as hex digits follow; here the r and the space end it.
    const std::vector<std::string> titles = {
        kTitle,
        "Vexa \xC3\x84rger",       // Latin-1 text: WM_NAME as STRING
        "Vexa \xE2\x80\x93 Dash",  // beyond Latin-1: WM_NAME as UTF-8
    };
    auto w = create("first");
    for (const auto& title : titles) {
        SCOPED_TRACE(title);
        w->setTitle(title);
        probe->sync();
        EXPECT_EQ(probe->wmName(w->id()), title);
        EXPECT_EQ(probe->netWmName(w->id()), title);
        EXPECT_EQ(probe->windowsTitled(title), std::vector<XWindow>{w->id()});
    }
    EXPECT_TRUE(probe->windowsTitled("first").empty()) << "the old title is still found";
    // The display name belongs to the whole application and would otherwise carry over into later
    // tests in this process.
    QGuiApplication::setApplicationDisplayName(QString());
}

TEST_F(SaverWindowTest, FullScreenWindowIsBlack) {
    auto w = create();
    showFullScreen(*w);
    PumpFor(200ms);
    Picture shot = probe->picture();
    // Must hold before the count below means anything: a picture without pixels would give zero
    // pixels that are not black.
    ASSERT_EQ(shot.width, kScreenW);
    EXPECT_TRUE(shot.save(ArtifactName("black")));
    // Counted first and checked once, so a failure prints one number instead of up to 786,432
    // messages.
    int notBlack = 0;
    for (const std::uint32_t p : shot.pixels)
        if (p != kBlack) ++notBlack;
    EXPECT_EQ(notBlack, 0) << "pixels of the screen that are not black";
}

TEST_F(SaverWindowTest, WithoutAMoveTheWindowStillCoversTheScreen) {
    auto w = create();
    w->show();
    ASSERT_TRUE(PumpUntil([&] { return probe->viewable(w->id()); }, 3000ms));
    EXPECT_EQ(probe->rootGeometry(w->id()), (Box{0, 0, kScreenW, kScreenH}));
    // No colour was set either, so black is also what the window shows by default.
    EXPECT_EQ(probe->picture().at(kScreenW / 2, kScreenH / 2), kBlack);
}

TEST_F(SaverWindowTest, BackgroundFollowsTheColourValue) {
    struct Case {
        std::int32_t bgr;
        std::uint32_t rgb;
    };
    // The value holds blue, green, red from high byte to low, and the screen the reverse: in
    // 0x123456 red is 0x56, green 0x34 and blue 0x12, which shows as 0x563412.
    const std::vector<Case> cases = {
        {0x0000FF, 0xFF0000},                        // red is the low byte
        {0x00FF00, 0x00FF00}, {0xFF0000, 0x0000FF},  // blue is the high byte
        {0x123456, 0x563412}, {0x000000, 0x000000},
    };
    auto w = create();
    showFullScreen(*w);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bgr);
        w->setBackgroundColor(c.bgr);
        PumpFor(100ms);
        Picture shot = probe->picture();
        // The centre and two opposite corners are sampled, so a repaint that covers only part of
        // the window is noticed.
        EXPECT_EQ(shot.at(kScreenW / 2, kScreenH / 2), c.rgb);
        EXPECT_EQ(shot.at(0, 0), c.rgb);
        EXPECT_EQ(shot.at(kScreenW - 1, kScreenH - 1), c.rgb);
    }
}

TEST_F(SaverWindowTest, MoveToPlacesTheWindowInTwips) {
    struct Case {
        float left, top, width, height;
        Box pixels;
    };
    // At 15 twips to the pixel, 1507 is 100.47 and becomes 100, 742 is 49.47 and becomes 49, 4493
    // is 299.53 and becomes 300, and 3008 is 200.53 and becomes 201.
    const std::vector<Case> cases = {
        {0, 0, 15360, 11520, {0, 0, 1024, 768}},
        {1500, 750, 4500, 3000, {100, 50, 300, 200}},
        // Parts of a pixel round to the nearest pixel.
        {1507, 742, 4493, 3008, {100, 49, 300, 201}},
        // A window cannot be empty: a zero size leaves one pixel.
        {30, 30, 0, 0, {2, 2, 1, 1}},
    };
    auto w = create();
    w->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.left << "," << c.top << "," << c.width << "," << c.height);
        w->moveTo(c.left, c.top, c.width, c.height);
        EXPECT_TRUE(PumpUntil([&] { return probe->rootGeometry(w->id()) == c.pixels; }, 2000ms))
            << "at " << probe->rootGeometry(w->id()).x << "," << probe->rootGeometry(w->id()).y
            << " size " << probe->rootGeometry(w->id()).width << "x"
            << probe->rootGeometry(w->id()).height;
    }
}

TEST_F(SaverWindowTest, MoveToANonFinitePlaceIsRefused) {
    auto w = create();
    // A valid place for the refused moves to leave alone: 1500, 750, 4500 and 3000 twips are 100,
    // 50, 300 and 200 pixels, the box expected at the end.
    w->moveTo(1500, 750, 4500, 3000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row spoils a different argument, so a check that forgets one of the four is found.
    for (auto [l, t, wd, h] : std::vector<std::tuple<float, float, float, float>>{
             {nan, 0, 100, 100}, {0, inf, 100, 100}, {0, 0, -inf, 100}, {0, 0, 100, nan}}) {
        // Caught by hand because the kind of the failure matters too, not just that something was
        // thrown.
        try {
            w->moveTo(l, t, wd, h);
            ADD_FAILURE() << "no failure for " << l << "," << t << "," << wd << "," << h;
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), FailureKind::Argument);
        }
    }
    w->show();
    ASSERT_TRUE(PumpUntil([&] { return probe->viewable(w->id()); }, 3000ms));
    EXPECT_EQ(probe->rootGeometry(w->id()), (Box{100, 50, 300, 200})) << "a refused move moved";
}

TEST_P(SaverWindowManagedTest, StaysAboveWindowsMappedBeforeAndAfterIt) {
    const XWindow before = MapOtherWindow(*probe, "Other before", {100, 100, 500, 400}, false);
    ASSERT_TRUE(probe->viewable(before));
    {
        // The other window really shows until the saver window covers it.
        Picture shot = probe->picture();
        EXPECT_TRUE(shot.save(ArtifactName("before")));
        // Asked of the server instead of taken from the request, because a window manager may have
        // put the window elsewhere.
        const Box r = probe->rootGeometry(before);
        ASSERT_EQ(shot.at(r.x + r.width / 2, r.y + r.height / 2), kWhite);
    }
    auto w = create();
    showFullScreen(*w);
    PumpFor(300ms);
    EXPECT_GT(probe->stackIndex(w->id()), probe->stackIndex(before));

    struct Later {
        const char* title;
        Box where;
        bool overrideRedirect;
    };
    // The first is an ordinary window that a manager may stack. The second is override-redirect,
    // which managers leave alone, so none of them will put the saver window back above it.
    const std::vector<Later> later = {
        {"Other after", {300, 200, 500, 400}, false},
        {"Popup after", {600, 450, 300, 200}, true},  // unmanaged, like a notification
    };
    std::vector<XWindow> others{before};
    for (const Later& l : later) {
        SCOPED_TRACE(l.title);
        const XWindow other = MapOtherWindow(*probe, l.title, l.where, l.overrideRedirect);
        ASSERT_TRUE(probe->viewable(other));
        others.push_back(other);
        EXPECT_TRUE(PumpUntil([&] { return probe->stackIndex(w->id()) > probe->stackIndex(other); },
                              3000ms))
            << "the saver window stays below " << l.title;
    }
    PumpFor(200ms);
    Picture shot = probe->picture();
    EXPECT_TRUE(shot.save(ArtifactName("above")));
    // The stacking order was checked above; this checks what is really seen. The window mapped
    // before the saver window is in the list as well.
    for (XWindow other : others) {
        const Box r = probe->rootGeometry(other);
        EXPECT_EQ(shot.at(r.x + r.width / 2, r.y + r.height / 2), kBlack)
            << "another window shows through at " << r.x << "," << r.y;
    }
}

TEST_P(SaverWindowManagedTest, KeysClicksAndMovesReachTheHandlersInAnEventPass) {
    // Qt drops a move to where it last saw the pointer, so when several of these tests share a
    // process, each starts somewhere else.
    const bool alone = GetParam() == Manager::None;
    const int x = alone ? 300 : 420, y = alone ? 200 : 310;
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)));
    auto w = create();
    showFullScreen(*w);
    awaitPointerAtShow();
    EXPECT_EQ(seen.moves.front(), (Move{x * kTwips, y * kTwips}));

    // Nothing is handled between passes: the handlers run inside processEvents only.
    const std::size_t movesBefore = seen.moves.size();
    ASSERT_TRUE(Xdotool("mousemove_relative 1 0"));
    EXPECT_EQ(seen.moves.size(), movesBefore);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return seen.moves.back() == Move{(x + 1) * kTwips, y * kTwips};
        },
        2000ms))
        << "the one-pixel move did not arrive; last " << seen.moves.back().x << ","
        << seen.moves.back().y;

    // Every key pressed is one call, a modifier too; the code and shift state are 0, since any
    // key ends the run and nothing reads them.
    struct KeyCase {
        const char* xdotoolKeys;
        std::size_t downs;
    };
    const std::vector<KeyCase> keyCases = {
        {"shift", 1}, {"a", 1},     {"shift+a", 2}, {"ctrl+Escape", 2}, {"alt", 1},
        {"F5", 1},    {"space", 1}, {"Return", 1},  {"Left", 1},
    };
    for (const KeyCase& k : keyCases) {
        SCOPED_TRACE(k.xdotoolKeys);
        seen.keys.clear();
        ASSERT_TRUE(Xdotool(std::string("key ") + k.xdotoolKeys));
        EXPECT_TRUE(seen.keys.empty());
        PumpUntil([&] { return seen.keys.size() >= k.downs; }, 2000ms);
        PumpFor(50ms);
        EXPECT_EQ(seen.keys, (std::vector<std::pair<int, int>>(k.downs, {0, 0})));
    }

    // Any button is a click, and so is a turn of the wheel; a release is not a second one.
    const std::vector<std::pair<const char*, int>> clickCases = {
        {"click 1", 1}, {"click 3", 2}, {"click 2", 3}, {"click 4", 4}};
    for (const auto& clickCase : clickCases) {
        // A plain variable: clang 14 lambdas cannot capture a structured binding.
        const char* args = clickCase.first;
        const int total = clickCase.second;
        SCOPED_TRACE(args);
        ASSERT_TRUE(Xdotool(args));
        PumpUntil([&] { return seen.clicks >= total; }, 2000ms);
        PumpFor(50ms);
        EXPECT_EQ(seen.clicks, total);
    }
}

TEST_F(SaverWindowTest, InputOverAChildWindowStillReachesTheSaverWindow) {
    ASSERT_TRUE(Xdotool("mousemove 10 10"));
    auto w = create();
    showFullScreen(*w);
    awaitPointerAtShow();

    // The text control is a native child; with or without taking input itself, the saver
    // window gets everything, in its own coordinates.
    for (bool transparentForInput : {true, false}) {
        SCOPED_TRACE(transparentForInput ? "child transparent for input" : "child taking input");
        std::unique_ptr<QWindow> host(QWindow::fromWinId(static_cast<WId>(w->id())));
        QWindow child;
        if (transparentForInput) child.setFlag(Qt::WindowTransparentForInput);
        child.setParent(host.get());
        child.setGeometry(312, 234, 400, 300);
        child.show();
        ASSERT_TRUE(PumpUntil([&] { return probe->viewable(child.winId()); }, 3000ms));
        EXPECT_EQ(probe->parentOf(child.winId()), w->id());

        ASSERT_TRUE(Xdotool("mousemove 500 400"));
        EXPECT_TRUE(PumpUntil(
            [&] {
                return seen.moves.back() == Move{500 * kTwips, 400 * kTwips};
            },
            2000ms))
            << "last move " << seen.moves.back().x << "," << seen.moves.back().y;
        ASSERT_TRUE(Xdotool("mousemove 10 10"));
        EXPECT_TRUE(PumpUntil(
            [&] {
                return seen.moves.back() == Move{10 * kTwips, 10 * kTwips};
            },
            2000ms));
        ASSERT_TRUE(Xdotool("mousemove 400 300"));
        PumpUntil([&] { return seen.moves.back() == Move{400 * kTwips, 300 * kTwips}; }, 2000ms);

        const int clicks = seen.clicks;
        ASSERT_TRUE(Xdotool("click 1"));
        EXPECT_TRUE(PumpUntil([&] { return seen.clicks == clicks + 1; }, 2000ms));
        seen.keys.clear();
        ASSERT_TRUE(Xdotool("key b"));
        EXPECT_TRUE(PumpUntil([&] { return !seen.keys.empty(); }, 2000ms));
        EXPECT_EQ(seen.keys, (std::vector<std::pair<int, int>>{{0, 0}}));
    }
}

TEST_F(SaverWindowTest, HoldsKeyboardAndPointerWhileShownAndLetsGoWhenDestroyed) {
    auto w = create();
    // The test relies on the probe not keeping this grab, since the saver window must get the
    // keyboard right afterwards.
    EXPECT_TRUE(probe->grabKeyboard()) << "grabbed before it is on the screen";
    showFullScreen(*w);
    EXPECT_TRUE(static_cast<X11SaverWindow&>(*w).inputGrabbed());
    EXPECT_FALSE(probe->grabKeyboard()) << "another client could take the keyboard";
    EXPECT_FALSE(probe->grabPointer()) << "another client could take the pointer";
    w.reset();
    probe->sync();
    EXPECT_TRUE(probe->grabKeyboard());
    EXPECT_TRUE(probe->grabPointer());
}

TEST_F(SaverWindowTest, TakesTheKeyboardOnceAnotherClientLetsItGo) {
    // A menu or another program may hold the keyboard and the pointer when the saver comes up.
    ASSERT_TRUE(probe->grabKeyboard(true));
    ASSERT_TRUE(probe->grabPointer(true));
    auto w = create();
    showFullScreen(*w);
    auto& saver = static_cast<X11SaverWindow&>(*w);
    // Long enough to show that the window comes up without the grab. It is not shown again after
    // the release below, so it has to go on trying by itself.
    PumpFor(300ms);
    EXPECT_FALSE(saver.inputGrabbed());
    probe->ungrabAll();
    EXPECT_TRUE(PumpUntil([&] { return saver.inputGrabbed(); }, 2000ms));
    EXPECT_FALSE(probe->grabKeyboard());
    ASSERT_TRUE(Xdotool("key a"));
    EXPECT_TRUE(PumpUntil([&] { return !seen.keys.empty(); }, 2000ms));
}

// The text control and the resolution are no part of these tests.
class NoControls final : public ControlFactory {
public:
    std::unique_ptr<TextRenderer> createTextRenderer(RendererKind, double, TextParent,
                                                     TextReach) override {
        return nullptr;
    }
    std::unique_ptr<ResolutionChanger> createResolutionChanger() override { return nullptr; }
};

// The real clock and event loop as the program has them (RealPlatform), with a key that comes
// while Qt's reader of the display is held: a loaded machine runs that thread late, after the
// pause has ended and the pass begun. The key ends the pause through the pause's own
// connection, and the pass right after it hands it to the handler (before, the pass saw
// nothing and the key came a whole pause later: a second at speed 1).
TEST_F(SaverWindowTest, AKeyThatEndsAPauseReachesTheHandlerInThePassRightAfterIt) {
    NoControls controls;
    x11::QtCursor cursor;
    x11::X11HostWindows hosts;
    x11::RealPlatform real(system, cursor, hosts, controls);
    auto w = create();
    showFullScreen(*w);
    awaitPointerAtShow();
    real.clock().sleep(50);  // the pause's connection is made, what came before is taken
    PumpFor(100ms);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        seen.keys.clear();
        QtReaderHold hold;
        ASSERT_TRUE(hold.holding()) << "Qt's reader of the display was not found";
        ASSERT_TRUE(Xdotool("key a"));
        const auto start = std::chrono::steady_clock::now();
        real.clock().sleep(10000);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5000ms) << "the key did not end it";
        hold.releaseAfter(100ms);
        real.events().processPendingEvents();
        EXPECT_EQ(seen.keys, (std::vector<std::pair<int, int>>{{0, 0}}))
            << "the pass after the pause did not hand on the key";
    }
}

TEST_P(SaverWindowManagedTest, CloseRequestCallsTheHandlerAndKeepsTheWindow) {
    auto w = create();
    showFullScreen(*w);
    probe->sendDeleteWindow(w->id());
    // Still zero, as no event pass has run since the request was sent.
    EXPECT_EQ(seen.closes, 0);
    EXPECT_TRUE(PumpUntil([&] { return seen.closes == 1; }, 2000ms));
    // Gives a second call for the same request time to show up.
    PumpFor(100ms);
    EXPECT_EQ(seen.closes, 1);
    EXPECT_TRUE(probe->viewable(w->id())) << "the window went away by itself";
}

// Stands for a dialog of the saver's own process and counts the key presses that reach it.
class KeyCountingWindow : public QWindow {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

TEST_P(SaverWindowManagedTest, MakesWayForTheProgramsOwnDialogAndTakesOverAgainAfterIt) {
    auto w = create();
    showFullScreen(*w);
    auto& saver = static_cast<X11SaverWindow&>(*w);
    // The grab must be held at this point, or finding it released later would not show that the
    // window gave it up for the dialog.
    ASSERT_TRUE(saver.inputGrabbed());

    // A dialog of the saver process itself, such as a password prompt, must be seen and typed in.
    KeyCountingWindow dialog;
    dialog.setTitle("Password");
    // Centred on 512,384, where the pointer is put before the key is pressed, so the dialog is
    // under it.
    dialog.setGeometry(362, 284, 300, 200);
    dialog.show();
    dialog.requestActivate();
    ASSERT_TRUE(PumpUntil([&] { return probe->viewable(dialog.winId()); }, 3000ms));
    auto dialogOnTop = [&] {
        return probe->stackIndex(dialog.winId()) > probe->stackIndex(w->id());
    };
    EXPECT_TRUE(PumpUntil([&] { return dialogOnTop() && !saver.inputGrabbed(); }, 3000ms));
    PumpFor(1500ms);  // past the period in which the window looks whether it is still on top
    EXPECT_TRUE(dialogOnTop()) << "the saver window came back over the dialog";
    EXPECT_FALSE(saver.inputGrabbed());
    ASSERT_TRUE(Xdotool("mousemove 512 384"));
    ASSERT_TRUE(Xdotool("key a"));
    EXPECT_TRUE(PumpUntil([&] { return dialog.keys > 0; }, 2000ms)) << "the dialog got no key";
    // The key went to the dialog alone; the saver window did not see it as well.
    EXPECT_TRUE(seen.keys.empty());

    // Hiding the dialog must bring back both duties: holding the input, and keeping above other
    // programs, which the window mapped further down tests.
    dialog.hide();
    EXPECT_TRUE(PumpUntil([&] { return saver.inputGrabbed(); }, 3000ms));
    EXPECT_FALSE(probe->grabKeyboard());
    ASSERT_TRUE(Xdotool("key b"));
    EXPECT_TRUE(PumpUntil([&] { return !seen.keys.empty(); }, 2000ms));
    const XWindow later = MapOtherWindow(*probe, "Other after", {300, 200, 500, 400}, false);
    EXPECT_TRUE(
        PumpUntil([&] { return probe->stackIndex(w->id()) > probe->stackIndex(later); }, 3000ms))
        << "the saver window no longer keeps above other programs";
}

TEST_F(SaverWindowTest, AHandlerMayDestroyTheWindow) {
    // Made without create(), because the click handler has to reach the pointer that owns the
    // window.
    std::unique_ptr<SaverWindow> w = system.createSaverWindow(kTitle);
    SaverWindowHandlers h;
    bool clicked = false;
    h.click = [&] {
        // Set before the reset, which destroys the window and may take this running handler and
        // its captures with it.
        clicked = true;
        w.reset();
    };
    w->setHandlers(std::move(h));
    showFullScreen(*w);
    const WindowId id = w->id();
    ASSERT_TRUE(Xdotool("click 1"));
    EXPECT_TRUE(PumpUntil([&] { return clicked; }, 2000ms));
    // Lets events still queued for the destroyed window come through, so that handling one of them
    // would fail inside this test.
    PumpFor(100ms);
    EXPECT_EQ(w, nullptr);
    EXPECT_FALSE(probe->exists(id));
}

// Runs each TEST_P above once per manager, under names ending in NoWindowManager and Openbox. A
// value added to Manager must be listed here and named in ManagerName.
INSTANTIATE_TEST_SUITE_P(Managers, SaverWindowManagedTest,
                         testing::Values(Manager::None, Manager::Openbox), ManagerName);

}  // namespace
}  // namespace vexa::test
