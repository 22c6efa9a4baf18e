/*
 * Starts openbox as a child process and keeps the constructor waiting until a probe window gets a
 * parent other than the root, which shows that the manager frames windows; afterwards either
 * running_ is true or error_ holds the reason.
 */
#include "tests/support/WindowManager.h"

#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/kit/XHandles.h"

namespace vexa::test {
namespace {

// A manager may announce itself on the root before it handles map requests; it is ready once it
// frames a window mapped now.
bool ManagerFramesWindows(const std::string& display) {
    const UniqueXDisplay connection(XOpenDisplay(display.c_str()));
    Display* dpy = connection.get();
    if (!dpy) return false;
    const Window root = DefaultRootWindow(dpy);
    // Made without override_redirect, so that its map request goes to the manager.
    Window w = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(dpy, w);
    XSync(dpy, False);
    bool framed = false;
    // Up to 20 looks with 10 ms between them: a probe that is never framed costs about 200 ms, and
    // the constructor's 50 tries about 10 seconds.
    for (int i = 0; i < 20 && !framed; ++i) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(dpy, w, &r, &parent, &children, &n)) {
            const XFreed<Window> owned(children);
            framed = parent != root;
        }
        if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(dpy, w);
    return framed;
}

}  // namespace

WindowManager::WindowManager(const std::string& display) {
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox", "--sm-disable"},
                                              display);
    if (!process_->started()) {
        error_ = "openbox could not be started";
        return;
    }
    for (int i = 0; i < 50; ++i) {
        // Asked before each probe, so that an openbox that has ended is reported without going
        // through the remaining tries.
        if (process_->waitFor(std::chrono::milliseconds(0))) {
            error_ = "openbox ended at once (is it installed? scripts/bootstrap test installs it)";
            return;
        }
        if (ManagerFramesWindows(display)) {
            running_ = true;
            return;
        }
    }
    error_ = "openbox did not take over the screen";
}

}  // namespace vexa::test
