// The settings dialog as a window manager (openbox) frames it: the whole frame, title bar
// included, in the middle of the screen, and the whole dialog on a screen smaller than it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XServer.h"

namespace vexa::e2e {
namespace {

const char* const kTitle = "  Screen Saver Settings";

// The manager's frame around the dialog (the root's child that holds it), and the dialog's own
// window, as the server has them now.
struct Placed {
    Box frame;
    Box client;
};

class Display {
public:
    explicit Display(const std::string& name) : dpy_(XOpenDisplay(name.c_str())) {
        // A window listed a moment ago may be gone when it is asked about (the window manager's
        // own, the dialog's as it ends): that error is no reason to end the test program.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    }
    ~Display() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ok() const { return dpy_ != nullptr; }

    std::optional<Placed> dialog() {
        const Window root = DefaultRootWindow(dpy_);
        for (Window w : clients(root)) {
            if (title(w) != kTitle) continue;
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy_, w, &a) || a.map_state != IsViewable) continue;
            Window top = w;
            for (;;) {
                Window r = 0, parent = 0, *children = nullptr;
                unsigned int n = 0;
                if (!XQueryTree(dpy_, top, &r, &parent, &children, &n)) return std::nullopt;
                if (children) XFree(children);
                if (parent == root) break;
                top = parent;
            }
            if (top == w) return std::nullopt;  // not framed (yet)
            return Placed{outer(top), outer(w)};
        }
        return std::nullopt;
    }

private:
    std::vector<Window> clients(Window root) {
        std::vector<Window> out;
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom list = XInternAtom(dpy_, "_NET_CLIENT_LIST", False);
        if (XGetWindowProperty(dpy_, root, list, 0, 1024, False, XA_WINDOW, &type, &format, &n,
                               &after, &data) == Success &&
            data) {
            const auto* windows = reinterpret_cast<const Window*>(data);
            out.assign(windows, windows + n);
            XFree(data);
        }
        return out;
    }
    std::string title(Window w) {
        char* name = nullptr;
        std::string out;
        if (XFetchName(dpy_, w, &name) && name) {
            out = name;
            XFree(name);
        }
        return out;
    }
    // w's place on the root and its size with its border.
    Box outer(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy_, w, &a);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), -a.border_width, -a.border_width,
                              &x, &y, &child);
        return {x, y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
    }

    ::Display* dpy_;
};

std::string Str(const Box& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
           "+" + std::to_string(r.y);
}

struct ScreenCase {
    int width, height;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

// Runs vexascr /C on server and gives the frame and dialog once they have stayed put for half a
// second; a picture of the screen goes to the shots folder as name.
std::optional<Placed> SettledDialog(const test::XServer& server, const std::string& name) {
    test::TempFolder config{"vexa-e2e"};
    Display look(server.name());
    if (!look.ok()) return std::nullopt;
    Vexascr dialog(server.name(), config.path(), {"/C"});
    std::optional<Placed> placed;
    if (!test::PollUntil([&] { return (placed = look.dialog()).has_value(); }, 20000ms)) {
        ADD_FAILURE() << "no framed dialog; the program said: " << dialog.errors();
        return std::nullopt;
    }
    std::optional<Placed> settled;
    const bool still = test::PollUntil(
        [&] {
            std::this_thread::sleep_for(500ms);
            settled = look.dialog();
            const bool same = settled && placed && settled->frame == placed->frame &&
                              settled->client == placed->client;
            placed = settled;
            return same;
        },
        10000ms);
    if (!still) {
        ADD_FAILURE() << "the dialog did not come to rest";
        return std::nullopt;
    }
    XClient shots(server.name());
    SaveShot(shots.picture(), name);
    return settled;
}

// The frame lies wholly inside monitor and its centre is the monitor's, within the rounding of
// twips and the halving.
void ExpectCentredOn(const Placed& placed, const Box& monitor) {
    const Box& frame = placed.frame;
    // The frame really is a frame: it holds the dialog and a title bar above it.
    EXPECT_LT(frame.y, placed.client.y)
        << "frame " << Str(frame) << ", dialog " << Str(placed.client);
    EXPECT_GE(frame.x, monitor.x) << Str(frame);
    EXPECT_GE(frame.y, monitor.y) << Str(frame);
    EXPECT_LE(frame.right(), monitor.right()) << Str(frame);
    EXPECT_LE(frame.bottom(), monitor.bottom()) << Str(frame);
    EXPECT_LE(std::abs(frame.x + frame.width / 2 - (monitor.x + monitor.width / 2)), 1)
        << Str(frame);
    EXPECT_LE(std::abs(frame.y + frame.height / 2 - (monitor.y + monitor.height / 2)), 1)
        << Str(frame);
}

class DialogPlacementTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(DialogPlacementTest, TheWholeFrameIsCentredAndOnTheScreen) {
    const ScreenCase& c = GetParam();
    test::XServer server(test::XServer::Kind::Xvfb, c.width, c.height);
    ASSERT_TRUE(server.started()) << server.error();
    test::WindowManager wm(server.name());
    ASSERT_TRUE(wm.running()) << wm.error();
    const std::optional<Placed> placed =
        SettledDialog(server, "dialog-" + std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_TRUE(placed);
    ExpectCentredOn(*placed, {0, 0, c.width, c.height});
}

// Two monitors side by side, the primary one on the right: the dialog stands in its middle.
TEST(DialogPlacementOnMonitorsTest, TheDialogIsCentredOnThePrimaryMonitor) {
    test::XServer server(test::XServer::Kind::Xvnc, 2048, 768);
    ASSERT_TRUE(server.started()) << server.error();
    const std::string display = server.name();
    ASSERT_EQ(
        std::system(
            ("xrandr -display " + display + " --setmonitor L 1024/270x768/203+0+0 none").c_str()),
        0);
    ASSERT_EQ(std::system(("xrandr -display " + display +
                           " --setmonitor '*R' 1024/270x768/203+1024+0 VNC-0")
                              .c_str()),
              0);
    test::WindowManager wm(display);
    ASSERT_TRUE(wm.running()) << wm.error();
    const std::optional<Placed> placed = SettledDialog(server, "dialog-two-monitors");
    ASSERT_TRUE(placed);
    ExpectCentredOn(*placed, {1024, 0, 1024, 768});
}

// The dialog is 404 x 342 pixels at 96 dpi: screens that hold it with room, about its size, and
// smaller than it.
INSTANTIATE_TEST_SUITE_P(Screens, DialogPlacementTest,
                         ::testing::Values(ScreenCase{1024, 768}, ScreenCase{1920, 1080},
                                           ScreenCase{640, 480}, ScreenCase{400, 360},
                                           ScreenCase{320, 240}));

}  // namespace
}  // namespace vexa::e2e
