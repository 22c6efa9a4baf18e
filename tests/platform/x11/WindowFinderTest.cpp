/*
 * Checks which window id X11WindowFinder::find returns for a title, using live X servers. The
 * tests create windows over one Xlib connection and give the finder just the display name, so a
 * window and its title must have reached the server before the search; the helpers end their
 * requests with XSync for that reason. A hit is compared with the id the helper returned, and a
 * miss is 0. Further cases cover a reparenting window manager, windows destroyed while a search
 * runs and a display that cannot be reached.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "core/Failure.h"
#include "platform/x11/X11WindowFinder.h"
#include "tests/platform/x11/X11TestEnv.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/XServer.h"

namespace vexa::x11 {
namespace {

using test::XServer;

// Windows made with raw Xlib on a connection of the test's own.
class RawWindows {
public:
    // XOpenDisplay gives null when it cannot connect, and the window helpers use d_ unchecked, so
    // a test asserts ok() before it calls them.
    explicit RawWindows(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
    ~RawWindows() {
        if (d_) XCloseDisplay(d_);
    }
    bool ok() const { return d_ != nullptr; }
    Window make(bool map = true) {
        Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 10, 10, 100, 80, 0, 0, 0);
        if (map) XMapWindow(d_, w);
        // XSync waits until the server has handled the requests. With the requests still in Xlib's
        // buffer, a search on another connection could miss the window.
        XSync(d_, False);
        return w;
    }
    // Stores the title as type STRING, whose bytes are Latin-1. The length is passed separately,
    // so no terminator is stored.
    void wmName(Window w, const std::string& latin1) {
        XChangeProperty(d_, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()),
                        static_cast<int>(latin1.size()));
        XSync(d_, False);
    }
    void netWmName(Window w, const std::string& utf8) {
        XChangeProperty(d_, w, XInternAtom(d_, "_NET_WM_NAME", False),
                        XInternAtom(d_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()),
                        static_cast<int>(utf8.size()));
        XSync(d_, False);
    }
    void destroy(Window w) {
        XDestroyWindow(d_, w);
        XSync(d_, False);
    }
    Display* display() const { return d_; }

private:
    Display* d_;
};

// Each test gets a display of its own, so windows of one never meet another's.
struct FinderFixture : ::testing::Test {
    XServer server{XServer::Kind::Xvfb, 640, 480};
    void SetUp() override { ASSERT_TRUE(server.started()) << server.error(); }
};

TEST_F(FinderFixture, FindsByWmNameOrNetWmNameAndNothingElse) {
    RawWindows raw(server.name());
    ASSERT_TRUE(raw.ok());
    X11WindowFinder finder(server.name());
    EXPECT_EQ(finder.find("Palomir Vexa Main"), 0u) << "an empty display";

    const Window plain = raw.make();
    raw.wmName(plain, "Palomir Vexa Main");
    const Window modern = raw.make();
    raw.netWmName(modern, "Vexa Modern");
    // The decoy's titles extend the two real ones by " 2" and by one space, so a finder that
    // compared prefixes or trimmed spaces could return it instead.
    const Window decoy = raw.make();
    raw.wmName(decoy, "Palomir Vexa Main 2");
    raw.netWmName(decoy, "Vexa Modern ");

    EXPECT_EQ(finder.find("Palomir Vexa Main"), plain);
    EXPECT_EQ(finder.find("Vexa Modern"), modern);
    EXPECT_EQ(finder.find("Palomir Vexa Main 2"), decoy);
    // These differ from a real title by a missing end, by case or by extra spaces. "Vexa Modern  "
    // ends in two spaces where the decoy's title has one.
    for (const char* absent :
         {"Palomir Vexa", "palomir vexa main", "Palomir Vexa Main  ", "Vexa", "Vexa Modern  ", "X"})
        EXPECT_EQ(finder.find(absent), 0u) << '"' << absent << '"';

    raw.destroy(plain);
    EXPECT_EQ(finder.find("Palomir Vexa Main"), 0u) << "gone with its window";
}

TEST_F(FinderFixture, UnmappedWindowsAndLatin1TitlesCount) {
    RawWindows raw(server.name());
    ASSERT_TRUE(raw.ok());
    X11WindowFinder finder(server.name());
    const Window hidden = raw.make(false);
    // The literal is split because a hex escape takes in each hex digit that follows, and "e" is
    // one: unsplit, \xDFe would be a single escape.
    raw.wmName(hidden, "Gr\xFC\xDF"
                       "e");  // Latin-1 bytes
    EXPECT_EQ(finder.find("Gr\xC3\xBC\xC3\x9F"
                          "e"),
              hidden)
        << "compared in UTF-8";
    // The same title in its stored Latin-1 bytes must miss: FC DF 65 is not the UTF-8 form C3 BC
    // C3 9F 65.
    EXPECT_EQ(finder.find("Gr\xFC\xDF"
                          "e"),
              0u);
}

TEST_F(FinderFixture, ChildWindowsOfAClientAreNotTopLevel) {
    RawWindows raw(server.name());
    ASSERT_TRUE(raw.ok());
    X11WindowFinder finder(server.name());
    const Window parent = raw.make();
    // Created under parent instead of the root, so its title must not be found although the window
    // is mapped. The XSync in wmName also sends the creation and the mapping.
    Window child = XCreateSimpleWindow(raw.display(), parent, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(raw.display(), child);
    raw.wmName(child, "Inner Title");
    EXPECT_EQ(finder.find("Inner Title"), 0u);
}

TEST_F(FinderFixture, FindsClientsInsideAWindowManagersFrames) {
    // openbox reparents every client into a frame of its own.
    test::Launch launch;
    launch.args = {"openbox", "--sm-disable"};
    launch.env = {"DISPLAY=" + server.name()};
    launch.input = test::Stream::Inherit();
    launch.output = launch.errors = test::Stream::Null();
    test::ChildProcess wm(std::move(launch));
    ASSERT_TRUE(wm.started());
    RawWindows raw(server.name());
    ASSERT_TRUE(raw.ok());
    // Wait until the manager has finished starting: it then names itself on the root window.
    Display* d = raw.display();
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    auto wmReady = [&] {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // XGetWindowProperty returns Success for an absent property too and reports it with type
        // None, so the type has to be tested as well.
        const bool ok =
            XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                               &format, &items, &after, &data) == Success &&
            type != None && items == 1;
        if (data) XFree(data);
        return ok;
    };
    // Up to 400 waits of 25 ms give the manager about ten seconds.
    for (int i = 0; i < 400 && !wmReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(wmReady()) << "openbox did not start";

    const Window client = raw.make();
    raw.wmName(client, "Framed Client");
    const Window modern = raw.make();
    raw.netWmName(modern, "Framed Modern");
    // True once the window's parent is no longer the root and WM_STATE is present. The finder is
    // tried after both hold, so that it meets finished frames.
    auto framed = [&](Window w) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return false;
        if (kids) XFree(kids);
        if (parent == root) return false;
        // Managed too: the manager marks a client with WM_STATE once it has taken it on.
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool managed =
            XGetWindowProperty(d, w, XInternAtom(d, "WM_STATE", False), 0, 1, False,
                               AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
            type != None;
        if (data) XFree(data);
        return managed;
    };
    // A window mapped while the manager is still settling may be left alone: map it again.
    for (int attempt = 0; attempt < 20 && !(framed(client) && framed(modern)); ++attempt) {
        // Each attempt waits up to 20 times 25 ms, half a second, before it maps again.
        for (int i = 0; i < 20 && !(framed(client) && framed(modern)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        for (Window w : {client, modern}) {
            if (framed(w)) continue;
            // Mapping a window that is already mapped does nothing, so it is unmapped first to
            // make the manager see a new map request.
            XUnmapWindow(d, w);
            XMapWindow(d, w);
        }
        XSync(d, False);
    }
    ASSERT_TRUE(framed(client) && framed(modern));

    X11WindowFinder finder(server.name());
    EXPECT_EQ(finder.find("Framed Client"), client);
    EXPECT_EQ(finder.find("Framed Modern"), modern);
    EXPECT_EQ(finder.find("Framed"), 0u);

    wm.stop();
}

TEST_F(FinderFixture, WindowsVanishingDuringTheSearchAreNoError) {
    RawWindows raw(server.name());
    ASSERT_TRUE(raw.ok());
    const Window stable = raw.make();
    raw.wmName(stable, "Stable");

    std::atomic<bool> stop{false};
    std::thread churn([&] {
        // The thread has a connection of its own and shares no Display with the main thread.
        Display* d = XOpenDisplay(server.name().c_str());
        if (!d) return;
        std::vector<Window> made;
        while (!stop) {
            for (int i = 0; i < 40; ++i) {
                Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 5, 5, 0, 0, 0);
                XStoreName(d, w, "Churn");
                made.push_back(w);
            }
            // Flushing between creation and destruction sends the 40 windows off before their
            // removal, so a search may list a window that is gone when its title is read. Xlib's
            // default handler ends the process on such a BadWindow error.
            XFlush(d);
            for (Window w : made) XDestroyWindow(d, w);
            made.clear();
            XFlush(d);
        }
        XSync(d, False);
        XCloseDisplay(d);
    });
    X11WindowFinder finder(server.name());
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(finder.find("Stable"), stable) << "search " << i;
        ASSERT_EQ(finder.find("Nowhere"), 0u) << "search " << i;
    }
    // The flag has to be set before the join, since the thread loops until it sees it.
    stop = true;
    churn.join();
}

TEST(FinderWithoutDisplayTest, UnreachableDisplayIsAPlatformFailure) {
    // Built outside the try, so the expected failure has to come from find and not from the
    // constructor.
    X11WindowFinder finder(":4099");
    try {
        finder.find("x");
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::Platform);
    }
}

}  // namespace
}  // namespace vexa::x11
