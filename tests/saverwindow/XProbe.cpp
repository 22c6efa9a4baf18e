/*
 * Inspects and manipulates a test display over its own Xlib connection: it finds windows by title,
 * reports their geometry and stacking, maps foreign windows, takes input grabs and captures the
 * screen. The constructor opens the connection and keeps the root window, where tree walks,
 * captures and coordinate translations start. After a failed open dpy_ is null, so ok() has to be
 * checked before the probe is used. Windows can disappear between two requests, so the window
 * queries turn a failed request into an empty, zero or false result. Mapping, destroying and
 * grabbing sync with the server before they return.
 */
#include "tests/saverwindow/XProbe.h"

#include <QImage>

#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/XPixels.h"

namespace vexa::test {
namespace {

}  // namespace

// RGB32 has no alpha, so the PNG is opaque. An empty shot, as a failed capture returns, makes a
// null QImage, and saving that gives false.
bool Screenshot::save(const std::string& file) const {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb p = at(x, y);
            img.setPixel(x, y, qRgb(p.r, p.g, p.b));
        }
    return img.save(QString::fromStdString(file), "PNG");
}

// The error handler is process-wide: it covers other Xlib connections too and stays installed
// after the probe is gone. Xlib's default handler would end the process at the first failed
// request.
XProbe::XProbe(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_) root_ = DefaultRootWindow(dpy_);
    // Windows may vanish while the probe walks the tree; a failed request only means "not there".
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XProbe::~XProbe() {
    if (dpy_) XCloseDisplay(dpy_);
}

std::optional<std::string> XProbe::wmName(XWindow w) {
    XTextProperty tp{};
    if (!XGetTextProperty(dpy_, w, &tp, XA_WM_NAME) || !tp.value) return std::nullopt;
    char** list = nullptr;
    int count = 0;
    std::optional<std::string> result;
    // A positive result counts characters that could not be converted and still delivers a list,
    // so only negative results are errors. Only the first string of the property is used.
    if (Xutf8TextPropertyToTextList(dpy_, &tp, &list, &count) >= Success && count > 0 && list)
        result = std::string(list[0]);
    if (list) XFreeStringList(list);
    XFree(tp.value);
    return result;
}

std::optional<std::string> XProbe::netWmName(XWindow w) {
    const Atom prop = XInternAtom(dpy_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so 4096 reads at most 16384 bytes. An unset property also
    // returns Success, with type None; the type check below turns that into nullopt.
    if (XGetWindowProperty(dpy_, w, prop, 0, 4096, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) != Success)
        return std::nullopt;
    std::optional<std::string> result;
    if (data && type == utf8 && format == 8)
        result = std::string(reinterpret_cast<char*>(data), items);
    if (data) XFree(data);
    return result;
}

// Walks the tree depth first with an explicit stack, so the order of the results says nothing
// about stacking. The root itself is never reported.
std::vector<XWindow> XProbe::findByTitle(const std::string& title) {
    std::vector<XWindow> found;
    std::vector<Window> pending{root_};
    while (!pending.empty()) {
        Window w = pending.back();
        pending.pop_back();
        // An unset name is nullopt, which equals no title, not even an empty one. A window that
        // matches by both names is added once.
        if (w != root_ && (wmName(w) == title || netWmName(w) == title)) found.push_back(w);
        Window r = 0, p = 0, *children = nullptr;
        unsigned int n = 0;
        // A window that vanished after it was queued fails here and simply adds no children.
        if (XQueryTree(dpy_, w, &r, &p, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i) pending.push_back(children[i]);
            if (children) XFree(children);
        }
    }
    return found;
}

bool XProbe::exists(XWindow w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy_, w, &a) != 0;
}

// IsViewable needs each ancestor to be mapped as well; a mapped window inside an unmapped parent
// does not count.
bool XProbe::viewable(XWindow w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
}

// The attributes give a position relative to the parent, which may be a window manager's frame, so
// the window's origin is translated to the root instead. A borderless client at (4, 20) in a
// borderless frame at (100, 50) gives (104, 70).
XRect XProbe::rootGeometry(XWindow w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a)) return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

// Returns 0 when the query fails and also for the root, which has no parent.
XWindow XProbe::parentOf(XWindow w) {
    Window r = 0, p = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy_, w, &r, &p, &children, &n)) return 0;
    if (children) XFree(children);
    return p;
}

// Climbs until the parent is the root. If w has vanished, parentOf gives 0 and w comes back
// unchanged; stackIndex then finds no such child and returns -1.
XWindow XProbe::topLevelOf(XWindow w) {
    while (w) {
        XWindow p = parentOf(w);
        if (p == root_ || p == 0) return w;
        w = p;
    }
    return 0;
}

// XQueryTree lists children from bottom to top, so a larger index is nearer the viewer. With root
// children A, B, C, a window framed by C gives 2. Indices shift as windows come and go, so compare
// only ones read close together.
int XProbe::stackIndex(XWindow w) {
    const XWindow top = topLevelOf(w);
    Window r = 0, p = 0, *children = nullptr;
    unsigned int n = 0;
    int index = -1;
    if (XQueryTree(dpy_, root_, &r, &p, &children, &n)) {
        for (unsigned int i = 0; i < n; ++i)
            if (children[i] == top) index = static_cast<int>(i);
        if (children) XFree(children);
    }
    return index;
}

XWindow XProbe::mapOtherWindow(const std::string& title, XRect where, Rgb bg,
                               bool overrideRedirect) {
    const int screen = DefaultScreen(dpy_);
    Visual* visual = DefaultVisual(dpy_, screen);
    XSetWindowAttributes attrs{};
    // Each channel is moved to its place in the visual's mask. With masks 0xff0000, 0xff00 and
    // 0xff, the color {255, 128, 0} becomes 0xff8000.
    attrs.background_pixel = (static_cast<unsigned long>(bg.r) << MaskShift(visual->red_mask)) |
                             (static_cast<unsigned long>(bg.g) << MaskShift(visual->green_mask)) |
                             (static_cast<unsigned long>(bg.b) << MaskShift(visual->blue_mask));
    attrs.override_redirect = overrideRedirect ? True : False;
    Window w = XCreateWindow(dpy_, root_, where.x, where.y, static_cast<unsigned>(where.width),
                             static_cast<unsigned>(where.height), 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixel | CWOverrideRedirect, &attrs);
    XStoreName(dpy_, w, title.c_str());
    XSizeHints hints{};
    // Marks position and size as chosen by the user, which asks a window manager to keep them
    // rather than place the window itself.
    hints.flags = USPosition | USSize;
    hints.x = where.x;
    hints.y = where.y;
    hints.width = where.width;
    hints.height = where.height;
    XSetWMNormalHints(dpy_, w, &hints);
    XMapWindow(dpy_, w);
    XSync(dpy_, False);
    // XSync only proves that the server handled the map request; a window manager may map the
    // window later. The wait lasts about 2 s (200 times 10 ms), and w is returned even if it never
    // became viewable.
    for (int i = 0; i < 200 && !viewable(w); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return w;
}

void XProbe::destroyWindow(XWindow w) {
    XDestroyWindow(dpy_, w);
    XSync(dpy_, False);
}

Screenshot XProbe::screenshot() {
    Screenshot shot;
    XWindowAttributes a;
    XGetWindowAttributes(dpy_, root_, &a);
    XImage* img = XGetImage(dpy_, root_, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    // The shot returned here has size 0 and no pixels, so at() must not be called on it.
    if (!img) return shot;
    shot.width = a.width;
    shot.height = a.height;
    shot.pixels.reserve(static_cast<std::size_t>(a.width * a.height));
    // Rows form the outer loop because at() finds a pixel at y * width + x.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            shot.pixels.push_back({Channel(p, a.visual->red_mask), Channel(p, a.visual->green_mask),
                                   Channel(p, a.visual->blue_mask)});
        }
    XDestroyImage(img);
    return shot;
}

// With keep the grab stays until ungrabAll or the end of the connection, and other clients cannot
// grab the keyboard meanwhile. Without it the call only tests whether the keyboard is free.
bool XProbe::grabKeyboard(bool keep) {
    const int r = XGrabKeyboard(dpy_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (r == GrabSuccess && !keep) XUngrabKeyboard(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == GrabSuccess;
}

bool XProbe::grabPointer(bool keep) {
    const int r = XGrabPointer(dpy_, root_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                               None, None, CurrentTime);
    if (r == GrabSuccess && !keep) XUngrabPointer(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == GrabSuccess;
}

// Releasing a device this connection has not grabbed does nothing, so this can be called in any
// state.
void XProbe::ungrabAll() {
    XUngrabKeyboard(dpy_, CurrentTime);
    XUngrabPointer(dpy_, CurrentTime);
    XSync(dpy_, False);
}

void XProbe::sendDeleteWindow(XWindow w) { SendDeleteWindow(dpy_, w); }

bool XProbe::cursorBlank() { return CursorBlank(dpy_); }

void XProbe::sync() { XSync(dpy_, False); }

}  // namespace vexa::test
