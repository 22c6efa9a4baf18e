/*
 * Talks to an X server through one connection to make host windows, inspect the window tree, copy
 * pixels off the screen and collect map events. Requests that change something are followed by
 * XSync, so a caller can check the result at once. Queries about a vanished window come back as
 * empty or false results, which relies on the error handler installed by the constructor. Windows
 * from makeHost are remembered so that takeMaps can leave them out.
 */
#include "tests/preview/e2e/HostDisplay.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/XPixels.h"

namespace vexa::test {
namespace {

// Xlib's default handler ends the process on an error such as BadWindow; returning lets the failed
// call report it instead.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::string Hex(std::uint32_t rgb) {
    // The mask keeps the number to six digits, so the text needs 8 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

bool Picture::save(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (std::uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

HostDisplay::HostDisplay(const std::string& name) {
    dpy_ = XOpenDisplay(name.c_str());
    if (!dpy_) return;
    // The handler is global to the process, not tied to this connection.
    XSetErrorHandler(IgnoreXErrors);
    root_ = DefaultRootWindow(dpy_);
}

HostDisplay::~HostDisplay() {
    if (dpy_) XCloseDisplay(dpy_);
}

Window HostDisplay::makeHost(int width, int height) {
    const int screen = DefaultScreen(dpy_);
    Window w = XCreateSimpleWindow(dpy_, root_, 40, 40, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, BlackPixel(dpy_, screen),
                                   WhitePixel(dpy_, screen));
    // Makes the server report windows mapped inside the host, which takeMaps later reads.
    XSelectInput(dpy_, w, SubstructureNotifyMask);
    XMapWindow(dpy_, w);
    XSync(dpy_, False);
    hosts_.push_back(w);
    return w;
}

void HostDisplay::destroy(Window window) {
    XDestroyWindow(dpy_, window);
    XSync(dpy_, False);
}

void HostDisplay::sendDeleteWindow(Window window) { vexa::test::SendDeleteWindow(dpy_, window); }

bool HostDisplay::exists(Window window) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy_, window, &a) != 0;
}

std::vector<Window> HostDisplay::children(Window window) {
    Window rootReturn = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(dpy_, window, &rootReturn, &parent, &list, &count)) {
        // Without children the list is null and the count 0, which gives an empty vector.
        out.assign(list, list + count);
        if (list) XFree(list);
    }
    return out;
}

std::optional<WindowGeometry> HostDisplay::geometry(Window window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, window, &a)) return std::nullopt;
    return WindowGeometry{a.x, a.y, a.width, a.height, a.map_state == IsViewable};
}

std::vector<Window> HostDisplay::allWindows() {
    std::vector<Window> out;
    std::vector<Window> todo{root_};
    while (!todo.empty()) {
        const Window w = todo.back();
        todo.pop_back();
        for (Window c : children(w)) {
            out.push_back(c);
            todo.push_back(c);
        }
    }
    // Sorted by id so that two snapshots can be compared with ==, whatever the stacking order.
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<Picture> HostDisplay::picture(Window window) {
    auto g = geometry(window);
    if (!g) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // The geometry's x and y are relative to the parent, so the origin is translated to root
    // coordinates for the copy.
    if (!XTranslateCoordinates(dpy_, window, root_, 0, 0, &x, &y, &child)) return std::nullopt;
    // Taken from the root: what the screen shows there, whatever the depth of the windows
    // inside (an OpenGL window's visual may differ from the host's).
    XImage* image = XGetImage(dpy_, root_, x, y, static_cast<unsigned>(g->width),
                              static_cast<unsigned>(g->height), AllPlanes, ZPixmap);
    // Null when the area reaches beyond the screen, for example.
    if (!image) return std::nullopt;
    Picture p;
    p.width = g->width;
    p.height = g->height;
    p.pixels.reserve(static_cast<std::size_t>(p.width * p.height));
    for (int row = 0; row < p.height; ++row)
        for (int col = 0; col < p.width; ++col)
            p.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row) & 0xFFFFFF));
    XDestroyImage(image);
    return p;
}

void HostDisplay::watchMaps() {
    XSelectInput(dpy_, root_, SubstructureNotifyMask);
    XSync(dpy_, False);
    // Throws away maps that happened before the watch began.
    takeMaps();
}

std::vector<Window> HostDisplay::takeMaps() {
    // Brings pending events into the queue; the XPending test then keeps XNextEvent from blocking.
    XSync(dpy_, False);
    std::vector<Window> maps;
    while (XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.type != MapNotify) continue;
        if (std::find(hosts_.begin(), hosts_.end(), ev.xmap.window) != hosts_.end()) continue;
        maps.push_back(ev.xmap.window);
    }
    return maps;
}

}  // namespace vexa::test
