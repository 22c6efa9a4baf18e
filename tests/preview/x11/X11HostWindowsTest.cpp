// The real host windows against a private Xvfb, with host windows made by raw Xlib as another
// program would make them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "platform/x11/X11HostWindows.h"
#include "tests/support/Poll.h"
#include "tests/support/XServer.h"

// Xlib's macros (None, CursorShape, ...) must come after every Qt header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vexa::x11 {
namespace {

// Xlib's default handler ends the process on an error such as BadWindow. With this one the failing
// call just reports failure to its caller.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The dpy connection plays the other program, and hosts is the object under test. Both sides run
// in one thread, so Qt handles its events only while a test pumps them.
class X11HostWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        // Asking about windows that have gone is part of these tests.
        XSetErrorHandler(IgnoreXErrors);
        root = DefaultRootWindow(dpy);
        const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
        // An inch has 1440 twips, so 96 dpi gives 1440 / 96 = 15 twips per pixel. Sizes for moveTo
        // are multiplied by this.
        twipsPerPixel = static_cast<float>(1440.0 / dpi);
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }

    // A mapped top-level window of "another program", white inside, at 10, 10.
    Window MakeHost(unsigned width, unsigned height) {
        // The border of 3 lies outside width and height, so the inside starts at 13, 13 on the
        // screen.
        Window w = XCreateSimpleWindow(dpy, root, 10, 10, width, height, 3,
                                       BlackPixel(dpy, DefaultScreen(dpy)),
                                       WhitePixel(dpy, DefaultScreen(dpy)));
        XMapWindow(dpy, w);
        // Waits until the server has carried out the requests, so that the window exists for other
        // connections as well. Closing dpy destroys it at the end of the test.
        XSync(dpy, False);
        return w;
    }

    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds within = std::chrono::milliseconds(3000)) {
        return test::PollUntil(
            [&] {
                // Each round first settles the raw Xlib requests, then lets Qt handle what they
                // caused, and only then asks done.
                XSync(dpy, False);
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                return done();
            },
            within, std::chrono::milliseconds(5));
    }
    void Pump(std::chrono::milliseconds time) {
        // The condition is never met, so the whole time is spent pumping. This gives an unwanted
        // effect the chance to show up before a test checks that it did not.
        PumpUntil([] { return false; }, time);
    }

    std::vector<Window> ChildrenOf(Window w) {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::vector<Window> out;
        // The query fails for a window that has gone, which leaves the list empty. Xlib allocates
        // the children array, and it is null when there are none.
        if (XQueryTree(dpy, w, &rootReturn, &parent, &children, &count)) {
            out.assign(children, children + count);
            if (children) XFree(children);
        }
        return out;
    }
    // Looks at direct children only, as the server reports them; a parent that has gone has none.
    bool IsChild(Window parent, WindowId child) {
        auto c = ChildrenOf(parent);
        return std::find(c.begin(), c.end(), static_cast<Window>(child)) != c.end();
    }

    // The colour on the screen at x, y inside window w, as 0xRRGGBB; -1 when unreadable.
    long ScreenPixel(Window w, int x, int y) {
        int rx = 0, ry = 0;
        Window child = 0;
        // Reads from the root window, so the result is what is visible there, whichever window
        // drew it. In a window from MakeHost, 50, 75 becomes 63, 88 on the root.
        XTranslateCoordinates(dpy, w, root, x, y, &rx, &ry, &child);
        XImage* image = XGetImage(dpy, root, rx, ry, 1, 1, AllPlanes, ZPixmap);
        if (!image) return -1;
        // Keeps the low 24 bits, so 0xFFFFFFFF and 0x00FFFFFF both count as white.
        const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
        return pixel;
    }

    // Sends the message a window manager sends when the user closes a window.
    void SendDeleteWindow(WindowId target) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = static_cast<Window>(target);
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, so it reaches the owner although dpy sends it.
        XSendEvent(dpy, static_cast<Window>(target), False, NoEventMask, &ev);
        XFlush(dpy);
    }

    // A procedure that notes each message and hands it on, except a close request, which it
    // keeps, as the preview's does.
    std::uintptr_t HookRecorder(WindowId window) {
        const std::uintptr_t mine = hosts.registerWindowProc(
            [this](WindowId w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
                seen.push_back(m);
                if (m == kWmClose) return 0;
                // previous is read when a message comes, not when the procedure is registered,
                // because it is known only after setWindowProc returns. There is one such field,
                // so a test can hook one window at a time.
                return hosts.callWindowProc(previous, w, m, wp, lp);
            });
        previous = hosts.setWindowProc(window, mine);
        return mine;
    }
    bool Saw(std::uint32_t m) const { return std::find(seen.begin(), seen.end(), m) != seen.end(); }

    Display* dpy = nullptr;
    Window root = 0;
    float twipsPerPixel = 15;
    X11HostWindows hosts;
    std::vector<std::uint32_t> seen;
    std::uintptr_t previous = 0;
};

TEST_F(X11HostWindowsTest, IsWindowFollowsTheServerAndNeverFails) {
    const Window host = MakeHost(100, 80);
    EXPECT_TRUE(hosts.isWindow(host));
    // Pixmaps and windows share one id space, so this id is valid on the server but of the wrong
    // kind.
    const Pixmap pixmap = XCreatePixmap(dpy, root, 8, 8, DefaultDepth(dpy, DefaultScreen(dpy)));
    XSync(dpy, False);
    EXPECT_FALSE(hosts.isWindow(pixmap)) << "a pixmap is no window";

    XDestroyWindow(dpy, host);
    XSync(dpy, False);
    EXPECT_FALSE(hosts.isWindow(host));
    // X ids use at most 29 bits, while WindowId can hold more; values outside that range must be
    // refused as well.
    for (WindowId id : {WindowId{0}, WindowId{0x1FFFFFFF}, WindowId{0xFFFFFFFB},
                        WindowId{0xFFFFFFFFFFFFFFFBull}, WindowId{host} + (WindowId{1} << 32)})
        EXPECT_FALSE(hosts.isWindow(id)) << id;
    // Still talking to the server after all those refusals.
    const Window other = MakeHost(10, 10);
    EXPECT_TRUE(hosts.isWindow(other));
}

TEST_F(X11HostWindowsTest, ClientRectIsTheInsideSizeInPixels) {
    // With its border the window covers 326 by 246 on the screen; the expected size leaves that
    // out.
    const Window host = MakeHost(320, 240);
    PixelRect r = hosts.clientRect(host);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 320) << "the border is not client area";
    EXPECT_EQ(r.bottom, 240);

    // The resize comes from the other connection and no events are pumped before the next
    // question, so the answer has to be current without them.
    XResizeWindow(dpy, host, 400, 300);
    XSync(dpy, False);
    r = hosts.clientRect(host);
    EXPECT_EQ(r.width(), 400);
    EXPECT_EQ(r.height(), 300);

    XDestroyWindow(dpy, host);
    XSync(dpy, False);
    // A window that has gone, like id 0 below, gives an empty rectangle.
    r = hosts.clientRect(host);
    EXPECT_EQ(r.width(), 0);
    EXPECT_EQ(r.height(), 0);
    EXPECT_EQ(hosts.clientRect(0).width(), 0);
}

TEST_F(X11HostWindowsTest, PictureBoxIsABlackChildThatMovesIntoTheHostAndBack) {
    auto form = hosts.createHiddenFormWindow();
    auto box = hosts.createPictureBox(form->id());
    EXPECT_TRUE(IsChild(form->id(), box->id()));
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(dpy, form->id(), &attributes));
    EXPECT_EQ(attributes.map_state, IsUnmapped) << "the form is never shown";

    // The box is to cover columns 0 to 99 of 200. At 15 twips per pixel its size is passed as 1500
    // by 2250.
    const Window host = MakeHost(200, 150);
    // The left half of the host: the right half keeps showing the host's white.
    box->moveTo(0, 0, 100 * twipsPerPixel, 150 * twipsPerPixel);
    ASSERT_TRUE(hosts.setParent(box->id(), host));
    EXPECT_TRUE(IsChild(host, box->id()));
    EXPECT_FALSE(IsChild(form->id(), box->id()));

    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(host, 50, 75) == 0; }))
        << "the picture box shows black; got " << std::hex << ScreenPixel(host, 50, 75);
    EXPECT_EQ(ScreenPixel(host, 0, 0), 0);
    // The last pixel of a 100 by 150 box; a box one pixel too small would show the host's white
    // here.
    EXPECT_EQ(ScreenPixel(host, 99, 149), 0);
    EXPECT_EQ(ScreenPixel(host, 150, 75), 0xFFFFFF);
    Window rootReturn = 0;
    int x = -1, y = -1;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    // Asks the server, with x and y relative to the new parent.
    ASSERT_TRUE(XGetGeometry(dpy, box->id(), &rootReturn, &x, &y, &w, &h, &border, &depth));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 100u);
    EXPECT_EQ(h, 150u);
    EXPECT_EQ(border, 0u) << "no border";

    ASSERT_TRUE(hosts.setParent(box->id(), form->id()));
    EXPECT_FALSE(IsChild(host, box->id()));
    EXPECT_TRUE(IsChild(form->id(), box->id()));
    // The form is unmapped, so the box leaves the screen with it, and the server fills the
    // uncovered area with the host's background without any drawing by the host.
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(host, 50, 75) == 0xFFFFFF; }))
        << "the host shows its own background again";
}

TEST_F(X11HostWindowsTest, SetParentRefusesWindowsThatDoNotExist) {
    auto form = hosts.createHiddenFormWindow();
    auto box = hosts.createPictureBox(form->id());
    const Window dead = MakeHost(50, 50);
    XDestroyWindow(dpy, dead);
    XSync(dpy, False);
    for (WindowId parent : {WindowId{0}, WindowId{dead}, WindowId{0xFFFFFFFB}}) {
        EXPECT_FALSE(hosts.setParent(box->id(), parent)) << parent;
        // A refused call must leave the box where it was.
        EXPECT_TRUE(IsChild(form->id(), box->id())) << parent;
    }
    const Window host = MakeHost(50, 50);
    EXPECT_FALSE(hosts.setParent(host, form->id())) << "another program's window is not ours";
    EXPECT_TRUE(IsChild(root, host));
}

TEST_F(X11HostWindowsTest, DeleteWindowReachesTheProcedureChainAsClose) {
    auto form = hosts.createHiddenFormWindow();
    auto box = hosts.createPictureBox(form->id());
    const Window host = MakeHost(120, 90);
    box->moveTo(0, 0, 120 * twipsPerPixel, 90 * twipsPerPixel);
    ASSERT_TRUE(hosts.setParent(box->id(), host));
    const std::uintptr_t mine = HookRecorder(box->id());
    ASSERT_NE(previous, 0u);

    SendDeleteWindow(box->id());
    ASSERT_TRUE(PumpUntil([&] { return Saw(kWmClose); }));
    // The close was already seen, but a wrongly started destruction could take a moment longer to
    // reach the server.
    Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(hosts.isWindow(box->id())) << "a close that is not passed on destroys nothing";
    EXPECT_TRUE(IsChild(host, box->id()));

    // Given back its own procedure, the window does the default with the next close.
    EXPECT_EQ(hosts.setWindowProc(box->id(), previous), mine);
    // Without this the first close would still be in the list and fail the check below.
    seen.clear();
    SendDeleteWindow(box->id());
    EXPECT_TRUE(PumpUntil([&] { return !hosts.isWindow(box->id()); }));
    EXPECT_FALSE(Saw(kWmClose));
    EXPECT_TRUE(hosts.isWindow(host));
}

TEST_F(X11HostWindowsTest, OtherMessagesGoOnToQtUnchanged) {
    auto form = hosts.createHiddenFormWindow();
    auto box = hosts.createPictureBox(form->id());
    // Hooked before the move into the host, so that the show and paint messages it causes are
    // recorded.
    HookRecorder(box->id());
    const Window host = MakeHost(120, 90);
    box->moveTo(0, 0, 60 * twipsPerPixel, 45 * twipsPerPixel);
    ASSERT_TRUE(hosts.setParent(box->id(), host));
    EXPECT_TRUE(PumpUntil([&] { return Saw(kWmPaint) && Saw(kWmShowWindow); }));
    // Qt still saw the move: its idea of the window's place is the server's.
    QWindow* window = hosts.qtWindow(box->id());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return window->isExposed(); })) << "Qt had the expose too";
    EXPECT_EQ(window->width(), 60);
    EXPECT_EQ(window->height(), 45);
}

TEST_F(X11HostWindowsTest, OnlyOurOwnWindowsTakeAProcedure) {
    const Window host = MakeHost(40, 40);
    // The 5 is a marker: getting it back from callWindowProc shows that this very procedure ran
    // and that its result was handed on.
    const std::uintptr_t mine = hosts.registerWindowProc(
        [](WindowId, std::uint32_t, std::uintptr_t, std::intptr_t) { return 5; });
    // A result of 0 means that no procedure was replaced.
    EXPECT_EQ(hosts.setWindowProc(host, mine), 0u);
    EXPECT_EQ(hosts.setWindowProc(0, mine), 0u);
    EXPECT_EQ(hosts.callWindowProc(mine, host, kWmPaint, 0, 0), 5);
    EXPECT_EQ(hosts.callWindowProc(0, host, kWmPaint, 0, 0), 0);
}

TEST_F(X11HostWindowsTest, DestroyingTheHostTakesThePictureBoxAlongAndNothingBreaks) {
    auto form = hosts.createHiddenFormWindow();
    auto box = hosts.createPictureBox(form->id());
    const Window host = MakeHost(120, 90);
    box->moveTo(0, 0, 120 * twipsPerPixel, 90 * twipsPerPixel);
    ASSERT_TRUE(hosts.setParent(box->id(), host));
    const std::uintptr_t mine = HookRecorder(box->id());
    Pump(std::chrono::milliseconds(50));

    // The server destroys child windows with their parent, so the box's window goes while the box
    // object still lives.
    XDestroyWindow(dpy, host);
    XSync(dpy, False);
    EXPECT_TRUE(PumpUntil([&] { return Saw(kWmDestroy); })) << "the procedure hears of it";
    EXPECT_FALSE(hosts.isWindow(box->id()));
    EXPECT_FALSE(hosts.isWindow(host));
    EXPECT_EQ(hosts.setWindowProc(box->id(), previous), 0u) << "gone, so nothing to restore";
    EXPECT_FALSE(hosts.setParent(box->id(), form->id()));
    EXPECT_EQ(hosts.clientRect(box->id()).width(), 0);
    // Calls on the object and its destruction have to be harmless now that its window has gone.
    box->moveTo(0, 0, 300, 300);
    (void)mine;

    box.reset();
    form.reset();
    // Leaves time for late events about the destroyed windows to arrive and be handled.
    Pump(std::chrono::milliseconds(200));
    // The connection is sound afterwards.
    const Window next = MakeHost(20, 20);
    EXPECT_TRUE(hosts.isWindow(next));
    EXPECT_EQ(hosts.clientRect(next).width(), 20);
}

}  // namespace
}  // namespace vexa::x11

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // Declared before app, so it is destroyed after it and Qt still has a server while shutting
    // down.
    vexa::test::XServer server;
    // Has to come before app is built, since QGuiApplication connects to the display in its
    // constructor.
    if (!vexa::test::UseForThisProcess(server)) return 1;
    QGuiApplication app(argc, argv);
    // By default Qt quits when the last visible window closes, but the tests go on after theirs
    // have closed.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
