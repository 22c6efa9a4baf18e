/*
 * Reads from the X server how large the screen is and which monitors lie on it, and answers
 * questions about that layout. ReadMonitorLayout silences X errors, asks for the root's size, then
 * picks FromMonitors or FromOutputs by RandR version; without a usable version the monitor list
 * stays empty. The layout's own methods work on the stored values and need no connection.
 */
#include "platform/x11/MonitorLayout.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "platform/kit/XHandles.h"

namespace vexa::x11 {
namespace {

// Xlib ignores the returned value; its default handler would end the process.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// An output can go between two requests (a monitor unplugged): its error must not end the
// program, so Xlib's handler is borrowed while the questions are asked.
class QuietErrors {
public:
    // Xlib has one error handler for the whole process, so errors on other connections are
    // silenced too while this object lives.
    explicit QuietErrors(Display* dpy) : dpy_(dpy), previous_(XSetErrorHandler(IgnoreError)) {}
    ~QuietErrors() {
        // Errors arrive after their requests. The sync brings in those still under way while the
        // silent handler is in place; they would otherwise reach the previous one.
        XSync(dpy_, False);
        XSetErrorHandler(previous_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    Display* dpy_;
    XErrorHandler previous_;
};

std::vector<MonitorInfo> FromMonitors(Display* dpy, Window root) {
    int count = 0;
    const XOwned<XRRMonitorInfo> list(XRRGetMonitors(dpy, root, True, &count));
    std::vector<MonitorInfo> monitors;
    for (int i = 0; list && i < count; ++i) {
        const XRRMonitorInfo& m = list.get()[i];
        monitors.push_back({AtomName(dpy, m.name), {m.x, m.y, m.width, m.height}, m.primary != 0});
    }
    return monitors;
}

// Before monitors (RandR 1.2 to 1.4): every lit output is one, named after the output.
std::vector<MonitorInfo> FromOutputs(Display* dpy, Window root) {
    std::vector<MonitorInfo> monitors;
    const XOwned<XRRScreenResources> res(XRRGetScreenResourcesCurrent(dpy, root));
    if (!res) return monitors;
    const RROutput primary = XRRGetOutputPrimary(dpy, root);
    for (int i = 0; i < res->noutput; ++i) {
        const XOwned<XRROutputInfo> out(XRRGetOutputInfo(dpy, res.get(), res->outputs[i]));
        // An output without a CRTC shows no picture. A null answer is an output that has gone
        // since the list was read.
        if (!out || out->crtc == 0) continue;
        const XOwned<XRRCrtcInfo> crtc(XRRGetCrtcInfo(dpy, res.get(), out->crtc));
        if (crtc && crtc->mode != 0 && crtc->width > 0 && crtc->height > 0)
            monitors.push_back(
                {std::string(out->name, static_cast<std::size_t>(out->nameLen)),
                 {crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height)},
                 res->outputs[i] == primary});
    }
    return monitors;
}

}  // namespace

DeviceRect BoundingBox(const DeviceRect& a, const DeviceRect& b) {
    // An empty rectangle is left out, so its position cannot stretch the box. 1920x1080 at (0, 0)
    // with 1280x1024 at (1920, 0) gives 3200x1080.
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.right(), b.right()) - x, std::max(a.bottom(), b.bottom()) - y};
}

DeviceRect MonitorLayout::coverage() const {
    DeviceRect box = screen;
    for (const MonitorInfo& m : monitors) box = BoundingBox(box, m.area);
    return box;
}

// The pointer leads into monitors and holds only while that list is unchanged.
const MonitorInfo* MonitorLayout::primary() const {
    for (const MonitorInfo& m : monitors)
        if (m.primary) return &m;
    return monitors.empty() ? nullptr : &monitors.front();
}

std::optional<MonitorLayout> ReadMonitorLayout(Display* dpy) {
    if (!dpy) return std::nullopt;
    QuietErrors quiet(dpy);
    const Window root = DefaultRootWindow(dpy);
    MonitorLayout layout;
    // The server's size of the root now; Xlib's DisplayWidth would be as stale as Qt's.
    Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy, root, &rootReturn, &x, &y, &width, &height, &border, &depth) ||
        width == 0 || height == 0)
        return std::nullopt;
    layout.screen = {0, 0, static_cast<int>(width), static_cast<int>(height)};

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Without RandR the screen's size is still a valid answer; only a missing display or root size
    // gives nullopt.
    if (!XRRQueryExtension(dpy, &eventBase, &errorBase) || !XRRQueryVersion(dpy, &major, &minor))
        return layout;
    if (major > 1 || (major == 1 && minor >= 5)) layout.monitors = FromMonitors(dpy, root);
    else if (major == 1 && minor >= 2) layout.monitors = FromOutputs(dpy, root);
    // Monitors without area show nothing.
    std::erase_if(layout.monitors, [](const MonitorInfo& m) { return m.area.empty(); });
    return layout;
}

}  // namespace vexa::x11
