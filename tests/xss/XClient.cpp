/*
 * Looks at and manipulates an X display over a connection of its own, apart from the program under
 * test. Window queries ask the server afresh each time, because windows may vanish between two
 * calls; a failed query becomes an empty result or a skipped window. Calls that change something
 * end in XSync, so the server has processed the change before the test goes on. Screen captures
 * are turned into a Picture, whose two counting methods then work without the server.
 */
#include "tests/xss/XClient.h"

#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/XPixels.h"

namespace vexa::test {
namespace {

}  // namespace

// The box is clipped to the picture, so it may hang over an edge: x = -4 with width 10 counts
// columns 0 to 5. Each lit entry is 0 or 1, which makes the sum a count.
int Picture::litInside(const Box& b) const {
    int n = 0;
    for (int y = std::max(0, b.y); y < std::min(height, b.y + b.height); ++y)
        for (int x = std::max(0, b.x); x < std::min(width, b.x + b.width); ++x)
            n += lit[static_cast<std::size_t>(y * width + x)];
    return n;
}

// Pictures of different sizes count as changed in every pixel. Otherwise raw pixel values are
// compared, so a change between two dark colours counts although neither is lit.
int Picture::changedOutside(const Box& b, const Picture& other) const {
    if (other.width != width || other.height != height) return width * height;
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto i = static_cast<std::size_t>(y * width + x);
            if (!b.contains(x, y) && raw[i] != other.raw[i]) ++n;
        }
    return n;
}

// If the display can't be opened, dpy_ stays null. The error handler applies to the whole process,
// not just this connection; Xlib's default one would end the test at the first request for a
// vanished window.
XClient::XClient(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_) root_ = DefaultRootWindow(dpy_);
    // Windows of the program under test come and go; a failed request only means "not there".
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XClient::~XClient() {
    if (dpy_) XCloseDisplay(dpy_);
}

XWindow XClient::makeWindow(const Box& where) {
    XSetWindowAttributes attrs{};
    attrs.background_pixel = BlackPixel(dpy_, DefaultScreen(dpy_));
    // Keeps a window manager from redirecting the map request, so the window appears where it was
    // asked for.
    attrs.override_redirect = True;
    const Window w = XCreateWindow(dpy_, root_, where.x, where.y,
                                   static_cast<unsigned>(where.width),
                                   static_cast<unsigned>(where.height), 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect,
                                   &attrs);
    XStoreName(dpy_, w, "saver host");
    // What a daemon listens for on its own windows.
    XSelectInput(dpy_, w, KeyPressMask | ButtonPressMask | PointerMotionMask | ExposureMask);
    XMapRaised(dpy_, w);
    XSync(dpy_, False);
    // Waits up to about 2 s (200 tries of 10 ms) for the window to become viewable; it is returned
    // even if that never happens.
    for (int i = 0; i < 200; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return w;
}

void XClient::resize(XWindow w, int width, int height) {
    XResizeWindow(dpy_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(dpy_, False);
}

void XClient::destroy(XWindow w) {
    XDestroyWindow(dpy_, w);
    XSync(dpy_, False);
}

bool XClient::exists(XWindow w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy_, w, &a) != 0;
}

// The position is relative to the parent window, so it is a screen position only for top-level
// windows.
std::optional<Box> XClient::geometry(XWindow w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a)) return std::nullopt;
    return Box{a.x, a.y, a.width, a.height};
}

// XQueryTree lists children in stacking order, bottom-most first, and that order is kept.
std::vector<XWindow> XClient::children(XWindow w) {
    Window r = 0, p = 0, *list = nullptr;
    unsigned int n = 0;
    std::vector<XWindow> out;
    if (!XQueryTree(dpy_, w, &r, &p, &list, &n)) return out;
    for (unsigned int i = 0; i < n; ++i) out.push_back(list[i]);
    if (list) XFree(list);
    return out;
}

std::vector<XWindow> XClient::viewableTopLevels() {
    std::vector<XWindow> out;
    for (XWindow w : children(root_)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable) out.push_back(w);
    }
    return out;
}

// _NET_WM_NAME is preferred, WM_NAME is the fallback. A missing property still returns Success but
// with null data, hence the second check.
std::optional<std::string> XClient::title(XWindow w) {
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom atom = XInternAtom(dpy_, property, False);
        // The length is in 32-bit units, so up to 4096 bytes of title are read.
        if (XGetWindowProperty(dpy_, w, atom, 0, 1024, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            std::string text(reinterpret_cast<char*>(data), count);
            XFree(data);
            return text;
        }
    }
    return std::nullopt;
}

// Searches depth first, adding a match before its descendants, which are searched too. Skipping a
// window that isn't viewable skips its whole subtree, and loses nothing: no window is viewable
// below an unmapped ancestor.
void XClient::collectWithTitle(XWindow w, const std::string& wanted,
                               std::vector<XWindow>& found) {
    for (XWindow c : children(w)) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy_, c, &a) || a.map_state != IsViewable) continue;
        // A window without a title yields nullopt, which equals no string, not even an empty one.
        if (title(c) == wanted) found.push_back(c);
        collectWithTitle(c, wanted, found);
    }
}

std::vector<XWindow> XClient::viewableWithTitle(const std::string& wanted) {
    std::vector<XWindow> found;
    collectWithTitle(root_, wanted, found);
    return found;
}

// Captures the root window with the windows visible on it. On failure the picture is returned as
// constructed, so callers should check its size.
Picture XClient::picture() {
    Picture p;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, root_, &a)) return p;
    XImage* img = XGetImage(dpy_, root_, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!img) return p;
    p.width = a.width;
    p.height = a.height;
    p.lit.resize(static_cast<std::size_t>(a.width * a.height));
    p.raw.resize(p.lit.size());
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long v = XGetPixel(img, x, y);
            const int sum = Channel(v, a.visual->red_mask) + Channel(v, a.visual->green_mask) +
                            Channel(v, a.visual->blue_mask);
            const auto i = static_cast<std::size_t>(y * a.width + x);
            p.raw[i] = v;
            // Near-black counts as dark: channel values 20, 20, 20 add up to 60 and are not lit,
            // while 21, 20, 20 are.
            p.lit[i] = sum > 60 ? 1 : 0;
        }
    XDestroyImage(img);
    return p;
}

// Takes 0xRRGGBB. X colours have 16 bits a channel, and multiplying by 257 maps 0xFF to 65535 and
// 0x80 to 0x8080.
void XClient::setRootBackground(unsigned long rgb) {
    XColor c{};
    c.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
    c.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
    c.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
    XAllocColor(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), &c);
    XSetWindowBackground(dpy_, root_, c.pixel);
    // A new background isn't painted by itself; clearing the window makes it show.
    XClearWindow(dpy_, root_);
    XSync(dpy_, False);
}

Box XClient::screen() {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, root_, &a)) return {};
    return {0, 0, a.width, a.height};
}

// Tests by really taking the grab and giving it back at once; it fails while another client holds
// the keyboard. The sync matters because the release has no reply and could otherwise sit in the
// output buffer, leaving the keyboard grabbed.
bool XClient::canGrabKeyboard() {
    const int r = XGrabKeyboard(dpy_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (r == GrabSuccess) XUngrabKeyboard(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == GrabSuccess;
}

bool XClient::canGrabPointer() {
    const int r = XGrabPointer(dpy_, root_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                               None, None, CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == GrabSuccess;
}

void XClient::warpPointer(int x, int y) {
    // With the root as destination the coordinates are absolute; with None they would be an offset
    // from the current position.
    XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, x, y);
    XSync(dpy_, False);
}

bool XClient::cursorBlank() { return CursorBlank(dpy_); }

// False keeps events that have already arrived in the queue.
void XClient::sync() { XSync(dpy_, False); }

}  // namespace vexa::test
