#include "platform/x11/QtScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/Failure.h"

namespace vexa::x11 {

// The server's own answer, kept at the end of this file: Xlib's macros clash with Qt's names.
namespace xreq {
struct Size {
    int width = 0;
    int height = 0;
};
// The size in device pixels of the monitor named output, as the server has it now; else, when
// wholeScreen, the size of the whole X screen; nullopt when neither is known.
std::optional<Size> CurrentSize(Display* dpy, const std::string& output, bool wholeScreen);
}  // namespace xreq

namespace {

QScreen& Primary() {
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                          ? QGuiApplication::primaryScreen()
                          : nullptr;
    if (!screen) throw Failure(FailureKind::Platform, "there is no screen to measure");
    return *screen;
}

float TwipsPerPixel(qreal dotsPerInch) {
    return dotsPerInch > 0 ? static_cast<float>(1440.0 / dotsPerInch) : 15.0f;
}

// Qt's screen learns of a new mode only when a later pass over the event queue handles the
// server's notice of it, and the saver places its text right after it lowered the resolution.
// So the size is asked of the server: the monitor of Qt's primary screen, or the whole X screen
// where Qt sees no other; Qt's own idea only where the server cannot tell.
QSize LogicalSize(QScreen& screen) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* dpy = x11 ? x11->display() : nullptr;
    if (!dpy) return screen.size();
    const auto size = xreq::CurrentSize(dpy, screen.name().toStdString(),
                                        QGuiApplication::screens().size() == 1);
    if (!size) return screen.size();
    const qreal ratio = screen.devicePixelRatio() > 0 ? screen.devicePixelRatio() : 1.0;
    return QSize(static_cast<int>(std::lround(size->width / ratio)),
                 static_cast<int>(std::lround(size->height / ratio)));
}

}  // namespace

float QtScreenMetrics::twipsPerPixelX() { return TwipsPerPixel(Primary().logicalDotsPerInch()); }
float QtScreenMetrics::twipsPerPixelY() { return TwipsPerPixel(Primary().logicalDotsPerInch()); }

float QtScreenMetrics::widthTwips() {
    return static_cast<float>(LogicalSize(Primary()).width()) * twipsPerPixelX();
}

float QtScreenMetrics::leftTwips() {
    return static_cast<float>(Primary().geometry().x()) * twipsPerPixelX();
}

float QtScreenMetrics::topTwips() {
    return static_cast<float>(Primary().geometry().y()) * twipsPerPixelY();
}

float QtScreenMetrics::heightTwips() {
    return static_cast<float>(LogicalSize(Primary()).height()) * twipsPerPixelY();
}

}  // namespace vexa::x11

// ---- Xlib requests, on Qt's own connection ----
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace vexa::x11::xreq {
namespace {

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// An output can go between two requests (a monitor unplugged): its error must not end the
// program, so Xlib's handler is borrowed while the questions are asked.
class QuietErrors {
public:
    explicit QuietErrors(Display* dpy) : dpy_(dpy), previous_(XSetErrorHandler(IgnoreError)) {}
    ~QuietErrors() {
        XSync(dpy_, False);
        XSetErrorHandler(previous_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    Display* dpy_;
    XErrorHandler previous_;
};

std::optional<Size> MonitorSize(Display* dpy, Window root, const std::string& output) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (output.empty() || !XRRQueryExtension(dpy, &eventBase, &errorBase) ||
        !XRRQueryVersion(dpy, &major, &minor) || (major == 1 && minor < 2) || major < 1)
        return std::nullopt;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res) return std::nullopt;
    std::optional<Size> size;
    for (int i = 0; i < res->noutput && !size; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        if (!info) continue;
        if (info->crtc != 0 && output == std::string(info->name, static_cast<std::size_t>(info->nameLen))) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, info->crtc)) {
                // Width and height on the screen, with the monitor's rotation applied.
                if (crtc->mode != 0 && crtc->width > 0 && crtc->height > 0)
                    size = Size{static_cast<int>(crtc->width), static_cast<int>(crtc->height)};
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(res);
    return size;
}

}  // namespace

std::optional<Size> CurrentSize(Display* dpy, const std::string& output, bool wholeScreen) {
    QuietErrors quiet(dpy);
    const Window root = DefaultRootWindow(dpy);
    if (auto monitor = MonitorSize(dpy, root, output)) return monitor;
    if (!wholeScreen) return std::nullopt;
    // The server's size of the root now; Xlib's DisplayWidth would be as stale as Qt's.
    Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy, root, &rootReturn, &x, &y, &width, &height, &border, &depth) ||
        width == 0 || height == 0)
        return std::nullopt;
    return Size{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace vexa::x11::xreq
