/*
 * Looks at and acts on an X display over one Xlib connection of its own. Questions about the tree,
 * titles and pixels go to the server each time, so no answer about another program's window is
 * kept here. Calls that change something are followed by XSync, so the server has handled them
 * before the test goes on. Events take another way: watchMaps and watchScreenChanges subscribe,
 * readEvents empties the one queue into maps_ and changes_, and takeMaps and screenChanges hand
 * those out, so the watch call must come before the change it is to see.
 */
#include "tests/support/XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <cstring>

#include "platform/kit/XHandles.h"
#include "tests/support/Poll.h"
#include "tests/support/XPixels.h"

namespace vexa::test {
namespace {

// Xlib's default handler ends the program on an error. With this one a request about a window that
// has just gone merely fails, and the caller sees that in its return value.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Moves each 8-bit colour to where the default visual keeps it. With masks 0xFF0000, 0xFF00 and
// 0xFF the shifts are 16, 8 and 0 and 0x336699 stays as it is; with red and blue exchanged it
// becomes 0x996633.
unsigned long PixelOf(Display* dpy, std::uint32_t rgb) {
    const Visual* v = DefaultVisual(dpy, DefaultScreen(dpy));
    return (static_cast<unsigned long>(rgb >> 16 & 0xFF) << MaskShift(v->red_mask)) |
           (static_cast<unsigned long>(rgb >> 8 & 0xFF) << MaskShift(v->green_mask)) |
           (static_cast<unsigned long>(rgb & 0xFF) << MaskShift(v->blue_mask));
}

}  // namespace

XClient::XClient(const std::string& display) {
    // The handler belongs to the whole process, so it also covers the other Xlib connections of
    // the test program, and it stays after this object is gone.
    XSetErrorHandler(IgnoreXErrors);
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_) root_ = DefaultRootWindow(dpy_);
}

XClient::~XClient() {
    // Null after a failed open and after abandon(); then there is nothing to close.
    if (dpy_) XCloseDisplay(dpy_);
}

Box XClient::screen() {
    Window r = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    // A round trip to the server: the size Xlib noted when it connected would not show a later
    // change of the screen.
    if (!XGetGeometry(dpy_, root_, &r, &x, &y, &w, &h, &border, &depth)) return {};
    return {0, 0, static_cast<int>(w), static_cast<int>(h)};
}

bool XClient::exists(XWindow w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy_, w, &a) != 0;
}

bool XClient::viewable(XWindow w) {
    XWindowAttributes a;
    // IsViewable also needs every ancestor to be mapped; a mapped window inside an unmapped one
    // does not count.
    return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
}

std::optional<Box> XClient::geometry(XWindow w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a)) return std::nullopt;
    return Box{a.x, a.y, a.width, a.height};
}

Box XClient::rootGeometry(XWindow w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a)) return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a place inside the parent only, so the window's own origin is translated
    // to the root. A window at 5,20 in a borderless frame at 100,50 gives 105,70.
    XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::vector<XWindow> XClient::children(XWindow w) {
    Window r = 0, p = 0, *list = nullptr;
    unsigned int n = 0;
    std::vector<XWindow> out;
    // A window that has gone looks like one without children, so walks over the tree simply pass
    // it by.
    if (!XQueryTree(dpy_, w, &r, &p, &list, &n)) return out;
    const XFreed<Window> owned(list);
    out.assign(list, list + n);
    return out;
}

// Walks the tree with a list of windows still to be opened, not by recursion. The root itself is
// not in the result.
std::vector<XWindow> XClient::allWindows() {
    std::vector<XWindow> out;
    std::vector<XWindow> todo{root_};
    while (!todo.empty()) {
        const XWindow w = todo.back();
        todo.pop_back();
        for (XWindow c : children(w)) {
            out.push_back(c);
            todo.push_back(c);
        }
    }
    // The walk's order depends on the stacking; sorted by id, two lists can be compared whatever
    // was raised in between.
    std::sort(out.begin(), out.end());
    return out;
}

XWindow XClient::parentOf(XWindow w) {
    Window r = 0, p = 0, *list = nullptr;
    unsigned int n = 0;
    // 0 stands for a window that has gone as well as for the root, which has no parent.
    if (!XQueryTree(dpy_, w, &r, &p, &list, &n)) return 0;
    const XFreed<Window> owned(list);
    return p;
}

// Climbs until the parent is the root. A window that has gone has no parent to be found and comes
// back itself, so a result other than 0 does not prove that it exists.
XWindow XClient::topLevelOf(XWindow w) {
    while (w) {
        const XWindow p = parentOf(w);
        if (p == root_ || p == 0) return w;
        w = p;
    }
    return 0;
}

int XClient::stackIndex(XWindow w) {
    const XWindow top = topLevelOf(w);
    const std::vector<XWindow> tops = children(root_);
    const auto it = std::find(tops.begin(), tops.end(), top);
    // A window that went away during the climb is not among the root's children and ends up here
    // as -1.
    return it == tops.end() ? -1 : static_cast<int>(it - tops.begin());
}

std::vector<XWindow> XClient::viewableTopLevels() {
    std::vector<XWindow> out;
    for (XWindow w : children(root_))
        if (viewable(w)) out.push_back(w);
    return out;
}

std::optional<std::string> XClient::wmName(XWindow w) {
    XTextProperty tp{};
    if (!XGetTextProperty(dpy_, w, &tp, XA_WM_NAME) || !tp.value) return std::nullopt;
    const XFreed<unsigned char> value(tp.value);
    char** list = nullptr;
    int count = 0;
    std::optional<std::string> result;
    // A result above Success counts characters that could not be converted, and the list is still
    // made; only negative results are errors. Of several strings in the property the first is
    // taken.
    if (Xutf8TextPropertyToTextList(dpy_, &tp, &list, &count) >= Success && count > 0 && list)
        result = std::string(list[0]);
    if (list) XFreeStringList(list);
    return result;
}

std::optional<std::string> XClient::netWmName(XWindow w) {
    const Atom prop = XInternAtom(dpy_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in units of 4 bytes, so at most 16384 bytes of the title are read. Any type is
    // accepted here and checked below, where an unset property fails the test too, its type being
    // None.
    if (XGetWindowProperty(dpy_, w, prop, 0, 4096, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) != Success)
        return std::nullopt;
    const XFreed<unsigned char> owned(data);
    std::optional<std::string> result;
    if (data && type == utf8 && format == 8)
        result = std::string(reinterpret_cast<char*>(data), items);
    return result;
}

std::string XClient::title(XWindow w) {
    // A _NET_WM_NAME that is set but empty does not hide WM_NAME.
    if (auto net = netWmName(w); net && !net->empty()) return *net;
    return wmName(w).value_or("");
}

bool XClient::titled(XWindow w, const std::string& wanted) {
    // An unset name compares unequal to every string, so a window without a title does not match
    // an empty wanted.
    return wmName(w) == wanted || netWmName(w) == wanted;
}

std::vector<XWindow> XClient::windowsTitled(const std::string& wanted) {
    std::vector<XWindow> found;
    for (XWindow w : allWindows())
        if (titled(w, wanted)) found.push_back(w);
    return found;
}

std::vector<XWindow> XClient::topLevelsTitled(const std::string& wanted) {
    std::vector<XWindow> found;
    for (XWindow w : children(root_))
        if (titled(w, wanted)) found.push_back(w);
    return found;
}

void XClient::collectViewableTitled(XWindow w, const std::string& wanted,
                                    std::vector<XWindow>& found) {
    for (XWindow c : children(w)) {
        // What lies inside a window that is not viewable cannot be viewable either, so the whole
        // branch is left out.
        if (!viewable(c)) continue;
        if (titled(c, wanted)) found.push_back(c);
        collectViewableTitled(c, wanted, found);
    }
}

std::vector<XWindow> XClient::viewableTitled(const std::string& wanted) {
    std::vector<XWindow> found;
    collectViewableTitled(root_, wanted, found);
    return found;
}

XWindow XClient::viewableTopLevelNamed(const std::string& part) {
    if (!dpy_) return 0;
    const std::vector<XWindow> tops = children(root_);
    // The root's children come bottom first, so the search runs backwards to meet the topmost
    // match first.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (viewable(*it) && title(*it).find(part) != std::string::npos) return *it;
    return 0;
}

XWindow XClient::waitForViewableTopLevel(const std::string& part,
                                         std::chrono::milliseconds within) {
    XWindow w = 0;
    // The condition stores its finding in w, so the window returned is the one the last look
    // found, or 0 when the time ran out.
    PollUntil([&] { return (w = viewableTopLevelNamed(part)) != 0; }, within,
              std::chrono::milliseconds(10));
    return w;
}

XWindow XClient::makeWindow(const NewWindow& spec) {
    XSetWindowAttributes attrs{};
    attrs.background_pixel = PixelOf(dpy_, spec.rgb);
    attrs.override_redirect = spec.overrideRedirect ? True : False;
    const Window w = XCreateWindow(
        dpy_, root_, spec.where.x, spec.where.y, static_cast<unsigned>(spec.where.width),
        static_cast<unsigned>(spec.where.height), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixel | CWOverrideRedirect, &attrs);
    // Noted before it is mapped, so that takeMaps can tell this client's windows from those of
    // others.
    made_.push_back(w);
    if (!spec.title.empty()) XStoreName(dpy_, w, spec.title.c_str());
    if (spec.userPlaced) {
        XSizeHints hints{};
        // USPosition and USSize mark the values as the user's own choice; a manager is freer to
        // change a place that a program picked.
        hints.flags = USPosition | USSize;
        hints.x = spec.where.x;
        hints.y = spec.where.y;
        hints.width = spec.where.width;
        hints.height = spec.where.height;
        XSetWMNormalHints(dpy_, w, &hints);
    }
    long events = 0;
    if (spec.listens) events |= KeyPressMask | ButtonPressMask | PointerMotionMask | ExposureMask;
    if (spec.watchesChildren) events |= SubstructureNotifyMask;
    // Selected before the window is mapped, or its first exposure would go unreported.
    if (events) XSelectInput(dpy_, w, events);
    if (!spec.mapped) {
        XSync(dpy_, False);
        return w;
    }
    if (spec.raised) XMapRaised(dpy_, w);
    else XMapWindow(dpy_, w);
    XSync(dpy_, False);
    // With a window manager the map request is only passed on to it, so XSync alone does not mean
    // that the window is on the screen. After 5 seconds w is returned all the same.
    if (spec.waitViewable)
        PollUntil([&] { return viewable(w); }, std::chrono::milliseconds(5000),
                  std::chrono::milliseconds(10));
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

void XClient::sendDeleteWindow(XWindow w) { SendDeleteWindow(dpy_, w); }

void XClient::killClientOf(XWindow w) {
    if (!dpy_) return;
    // Closes that client's whole connection, so its other windows go as well.
    XKillClient(dpy_, w);
    XSync(dpy_, False);
}

void XClient::paintRoot(std::uint32_t rgb) {
    XSetWindowBackground(dpy_, root_, PixelOf(dpy_, rgb));
    // A new background is not drawn by itself; clearing the root paints it wherever no window
    // covers it.
    XClearWindow(dpy_, root_);
    XSync(dpy_, False);
}

// When the screen cannot be read the result is an empty Picture, not a failure the caller is told
// of.
Picture XClient::picture() { return picture(root_).value_or(Picture{}); }

std::optional<Picture> XClient::picture(XWindow w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child)) return std::nullopt;
    // Taken from the root: what the screen shows there, whatever the depth of the windows
    // inside (an OpenGL window's visual may differ from its parent's).
    XWindowAttributes r;
    if (!XGetWindowAttributes(dpy_, root_, &r)) return std::nullopt;
    // The rectangle must lie wholly on the screen: for a window that sticks out over an edge the
    // server refuses, and the result is nullopt although the window exists.
    XImage* image = XGetImage(dpy_, root_, x, y, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    Picture picture;
    picture.width = a.width;
    picture.height = a.height;
    picture.pixels.reserve(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
    const Visual* v = r.visual;
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && v->red_mask == 0xFF0000 &&
        v->green_mask == 0xFF00 && v->blue_mask == 0xFF) {
        // The usual 24-bit display, read straight from the image: the pictures of a turning
        // text must come faster than its frames, even in a Debug build on a loaded machine.
        for (int row = 0; row < a.height; ++row) {
            // Rows are found by bytes_per_line, which may be more than 4 * width because of
            // padding.
            const char* line =
                image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line;
            for (int col = 0; col < a.width; ++col) {
                std::uint32_t p;
                std::memcpy(&p, line + 4 * col, sizeof p);
                // The top byte carries no colour on such a display and may hold anything; without
                // the mask equal colours could compare as different.
                picture.pixels.push_back(p & 0xFFFFFF);
            }
        }
    } else {
        for (int row = 0; row < a.height; ++row)
            for (int col = 0; col < a.width; ++col) {
                // Slower but right for any depth and byte order; Channel stretches each colour to
                // 0..255, so both ways give 0xRRGGBB.
                const unsigned long p = XGetPixel(image, col, row);
                const auto red = static_cast<std::uint32_t>(Channel(p, v->red_mask));
                const auto green = static_cast<std::uint32_t>(Channel(p, v->green_mask));
                const auto blue = static_cast<std::uint32_t>(Channel(p, v->blue_mask));
                picture.pixels.push_back(red << 16 | green << 8 | blue);
            }
    }
    XDestroyImage(image);
    return picture;
}

bool XClient::grabKeyboard(bool keep) {
    const int r = XGrabKeyboard(dpy_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // A grab this client already holds succeeds again, so a call without keep also lets go of one
    // kept earlier.
    if (r == GrabSuccess && !keep) XUngrabKeyboard(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == GrabSuccess;
}

bool XClient::grabPointer(bool keep) {
    const int r = XGrabPointer(dpy_, root_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                               None, None, CurrentTime);
    if (r == GrabSuccess && !keep) XUngrabPointer(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == GrabSuccess;
}

void XClient::ungrabAll() {
    // Letting go of a device that is not held has no effect, so this may be called at any time.
    XUngrabKeyboard(dpy_, CurrentTime);
    XUngrabPointer(dpy_, CurrentTime);
    XSync(dpy_, False);
}

void XClient::warpPointer(int x, int y) {
    // With no source window and the root as destination, x and y are places on the screen, not
    // steps from where the pointer is.
    XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, x, y);
    XSync(dpy_, False);
}

bool XClient::cursorBlank() { return CursorBlank(dpy_); }

void XClient::watchMaps() {
    XSelectInput(dpy_, root_, SubstructureNotifyMask);
    XSync(dpy_, False);
    // Empties the queue of maps from before the call, which are then forgotten; screen changes
    // found on the way are kept in changes_.
    readEvents();
    maps_.clear();
}

std::vector<XWindow> XClient::takeMaps() {
    readEvents();
    std::vector<XWindow> maps;
    // A window mapped twice since the last call is listed twice, in the order of the events.
    for (XWindow w : maps_)
        if (std::find(made_.begin(), made_.end(), w) == made_.end()) maps.push_back(w);
    maps_.clear();
    return maps;
}

void XClient::watchScreenChanges() {
    int error = 0;
    // Without RandR there is nothing to subscribe to, and screenChanges stays empty.
    if (XRRQueryExtension(dpy_, &randrEvents_, &error))
        XRRSelectInput(dpy_, root_, RRScreenChangeNotifyMask);
    XSync(dpy_, False);
}

std::vector<std::pair<int, int>> XClient::screenChanges() {
    if (dpy_) readEvents();
    // Unlike takeMaps this does not clear the list, so each call returns the earlier sizes again
    // with the new ones behind them.
    return changes_;
}

std::pair<int, int> XClient::screenSize() {
    if (!dpy_) return {0, 0};
    // RandR is asked first, as it always was here; its answer is not needed.
    const XOwned<XRRScreenResources> asked(XRRGetScreenResourcesCurrent(dpy_, root_));
    XWindowAttributes a;
    XGetWindowAttributes(dpy_, root_, &a);
    return {a.width, a.height};
}

void XClient::readEvents() {
    // Brings in the events the server has sent up to now. XPending then guards XNextEvent, which
    // would block on an empty queue.
    XSync(dpy_, False);
    while (XPending(dpy_) > 0) {
        XEvent event;
        XNextEvent(dpy_, &event);
        // Both kinds are sorted in one pass because an event taken from the queue is gone:
        // whatever is not stored here is dropped.
        if (event.type == MapNotify) {
            maps_.push_back(event.xmap.window);
        } else if (randrEvents_ >= 0 && event.type == randrEvents_ + RRScreenChangeNotify) {
            // Extension events are numbered from a base the server assigns, so the type is
            // compared with randrEvents_ plus the offset, and -1 means not subscribed.
            const auto* change = reinterpret_cast<XRRScreenChangeNotifyEvent*>(&event);
            changes_.emplace_back(change->width, change->height);
        }
    }
}

const char* ServerSaverStateName(ServerSaverState state) {
    // Without a default label a compiler can warn when a new state has no name here.
    switch (state) {
        case ServerSaverState::Off:
            return "off";
        case ServerSaverState::On:
            return "on";
        case ServerSaverState::Cycle:
            return "cycling";
        case ServerSaverState::Disabled:
            return "disabled";
        case ServerSaverState::Unknown:
            break;
    }
    return "unknown";
}

ServerSaverSettings XClient::serverSaver() {
    ServerSaverSettings s;
    XGetScreenSaver(dpy_, &s.timeout, &s.interval, &s.preferBlanking, &s.allowExposures);
    return s;
}

void XClient::setServerSaverTimeout(int timeoutSeconds) {
    // The protocol sets all four values at once, so the other three are read first and handed back
    // unchanged.
    const ServerSaverSettings s = serverSaver();
    XSetScreenSaver(dpy_, timeoutSeconds, s.interval, s.preferBlanking, s.allowExposures);
    XSync(dpy_, False);
}

void XClient::resetServerSaver() {
    XForceScreenSaver(dpy_, ScreenSaverReset);
    XSync(dpy_, False);
}

ServerSaverState XClient::serverSaverState() {
    int events = 0, errors = 0;
    if (!XScreenSaverQueryExtension(dpy_, &events, &errors)) return ServerSaverState::Unknown;
    const XFreed<XScreenSaverInfo> owned(XScreenSaverAllocInfo());
    XScreenSaverInfo* info = owned.get();
    if (!info) return ServerSaverState::Unknown;
    ServerSaverState state = ServerSaverState::Unknown;
    // If the query fails, or gives a state not listed here, the answer stays Unknown.
    if (XScreenSaverQueryInfo(dpy_, root_, info)) {
        switch (info->state) {
            case ScreenSaverOff:
                state = ServerSaverState::Off;
                break;
            case ScreenSaverOn:
                state = ServerSaverState::On;
                break;
            case ScreenSaverCycle:
                state = ServerSaverState::Cycle;
                break;
            case ScreenSaverDisabled:
                state = ServerSaverState::Disabled;
                break;
            default:
                break;
        }
    }
    return state;
}

// False keeps the events that are waiting; True would throw away maps and screen changes not yet
// read.
void XClient::sync() { XSync(dpy_, False); }

}  // namespace vexa::test
