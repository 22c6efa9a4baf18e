#include "platform/x11/X11SaverWindow.h"

#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <xcb/xproto.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Failure.h"
#include "platform/Types.h"
#include "platform/kit/QtX11.h"
#include "platform/kit/XHandles.h"
#include "platform/x11/MonitorLayout.h"

namespace vexa::x11 {

// The few Xlib requests Qt has no API for, kept at the end of this file: Xlib's macros (KeyPress,
// FocusIn, None...) would clash with Qt's names above.
namespace xreq {
void SetTitle(Display* dpy, unsigned long win, const std::string& utf8Title);
void SetBackground(Display* dpy, unsigned long win, int red, int green, int blue);
void SelectVisibilityEvents(Display* dpy, unsigned long win);
void Raise(Display* dpy, unsigned long win);
// The child of the root that holds win: win itself, or a window manager's frame around it.
unsigned long TopLevelOf(Display* dpy, unsigned long win);
void StackBelow(Display* dpy, unsigned long win, unsigned long sibling);
bool GrabKeyboard(Display* dpy, unsigned long win);
bool GrabPointer(Display* dpy, unsigned long win);
void Ungrab(Display* dpy);
bool PointerInWindow(Display* dpy, unsigned long win, int& x, int& y);
void Flush(Display* dpy);
void Sync(Display* dpy);
void MoveResize(Display* dpy, unsigned long win, const DeviceRect& r);
// The window's top left corner on the root.
bool RootPosition(Display* dpy, unsigned long win, int& x, int& y);
// The first event number of RandR, or -1 without it.
int RandrEventBase(Display* dpy);
// Holds off (suspend) or gives back the X server's own screen saver, its blanking after the
// idle time of `xset s`; false where the server has no MIT-SCREEN-SAVER 1.1 to do it with.
bool SuspendServerSaver(Display* dpy, bool suspend);
// Ends the server's screen saver if it is on, and starts its idle time afresh.
void ResetServerSaver(Display* dpy);
}  // namespace xreq

namespace {

// Retry period for grabs that another client still holds when the window comes up.
constexpr int kGrabRetryMs = 100;
// Raising on every obscuring event could duel with another window that does the same.
constexpr int kMinRaiseGapMs = 100;
// A compositing manager reports every window as unobscured, so look now and then as well.
constexpr int kKeepAbovePeriodMs = 1000;
// Monitors that come, go or move are followed within a second even where no notice of the
// server's reaches us (a monitor made with xrandr --setmonitor sends none on some servers).
constexpr int kFollowPeriodMs = 500;
// The server's move of the pointer off a monitor that went follows its notice at once.
constexpr qint64 kWarpWithinMs = 1000;
// X coordinates and sizes are 16-bit.
constexpr double kMaxCoordinate = 32767;

QScreen* PrimaryScreen() { return QGuiApplication::primaryScreen(); }

double TwipsPerPixelX() {
    QScreen* s = PrimaryScreen();
    return TwipsPerPixel(s ? s->logicalDotsPerInchX() : 0);
}

double TwipsPerPixelY() {
    QScreen* s = PrimaryScreen();
    return TwipsPerPixel(s ? s->logicalDotsPerInchY() : 0);
}

int ToPixels(double twips, double twipsPerPixel) {
    double px = std::round(twips / twipsPerPixel);
    return static_cast<int>(std::clamp(px, -kMaxCoordinate, kMaxCoordinate));
}

// The scale of Qt's screen for the monitor called name; the primary screen's where Qt has none
// of that name (yet).
qreal ScaleOf(const std::string& name) {
    QScreen* screen = PrimaryScreen();
    for (QScreen* s : QGuiApplication::screens())
        if (s->name().toStdString() == name) screen = s;
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

// Where the pointer rests when the window comes up: the first move the handlers see, as the
// window would report it when it appears under the cursor.
class PointerAtShowEvent : public QEvent {
public:
    explicit PointerAtShowEvent(QPointF pos) : QEvent(type()), position(pos) {}
    static QEvent::Type type() {
        static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    QPointF position;
};

}  // namespace

class SaverSurface final : public QWindow, public QAbstractNativeEventFilter {
public:
    SaverSurface() {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                 Qt::WindowStaysOnTopHint);
        if (QScreen* s = PrimaryScreen()) {
            setScreen(s);
            setGeometry(s->geometry());
        }
        create();
        dpy_ = QtXDisplay();
        xid_ = static_cast<unsigned long>(winId());
        if (dpy_) {
            xreq::SelectVisibilityEvents(dpy_, xid_);
            randrEvents_ = xreq::RandrEventBase(dpy_);
            // The server's own saver must not blank the screen over the saver's picture (on a
            // monitor, "prefer blanking" turns it dark until the next input): it is held off
            // while this window lives. A launcher that starts the saver when that saver fires
            // (xss-lock) leaves it on; show() ends it. The server gives it back by itself if
            // the process dies first: it drops a suspension with the client's connection.
            serverSaverHeld_ = xreq::SuspendServerSaver(dpy_, true);
        }
        applyBackground(0);
        QCoreApplication::instance()->installNativeEventFilter(this);

        // Every monitor, as the server has it now.
        followMonitors(false);
        for (QScreen* s : QGuiApplication::screens()) watchScreen(s);
        QObject::connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
            watchScreen(s);
            followSoon();
        });
        QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { followSoon(); });
        QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this,
                         [this] { followSoon(); });
        followSoon_.setSingleShot(true);
        followSoon_.setInterval(0);
        QObject::connect(&followSoon_, &QTimer::timeout, this, [this] { followMonitors(true); });
        followPeriod_.setInterval(kFollowPeriodMs);
        QObject::connect(&followPeriod_, &QTimer::timeout, this, [this] { followMonitors(true); });
        followPeriod_.start();

        grabRetry_.setInterval(kGrabRetryMs);
        QObject::connect(&grabRetry_, &QTimer::timeout, this, [this] { maintain(); });
        maintainSoon_.setSingleShot(true);
        QObject::connect(&maintainSoon_, &QTimer::timeout, this, [this] { maintain(); });
        keepAbove_.setInterval(kKeepAbovePeriodMs);
        QObject::connect(&keepAbove_, &QTimer::timeout, this, [this] { maintain(); });
    }

    ~SaverSurface() override {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        if (serverSaverHeld_) xreq::SuspendServerSaver(dpy_, false);
        // Destroying the X window ends its grabs. Once the object is gone, no other program may
        // find the window any more.
        destroy();
        if (dpy_) xreq::Sync(dpy_);
    }

    SaverWindowHandlers handlers;
    std::function<void()> beforeShow;

    void applyTitle(const std::string& title) {
        QWindow::setTitle(QString::fromStdString(title));
        // Written directly as well: Qt would append the application's display name, if one is set.
        // The round trip makes the title visible to every other program before this returns: a
        // second saver started now must find it.
        if (dpy_) {
            xreq::SetTitle(dpy_, xid_, title);
            xreq::Sync(dpy_);
        }
    }

    void applyBackground(std::int32_t bgr) {
        if (!dpy_) return;
        xreq::SetBackground(dpy_, xid_, bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
        xreq::Flush(dpy_);
    }

    // A place in twips of the primary monitor's coordinates. The primary monitor's own place
    // and size make the window cover every monitor, and follow them from then on.
    void place(double left, double top, double width, double height) {
        followMonitors(false);
        const double tx = TwipsPerPixelX(), ty = TwipsPerPixelY();
        const QRect r(ToPixels(left, tx), ToPixels(top, ty), std::max(1, ToPixels(width, tx)),
                      std::max(1, ToPixels(height, ty)));
        const qreal scale = primaryScale();
        const QSizeF primary(primary_.width / scale, primary_.height / scale);
        coversAll_ = r.topLeft() == QPoint(0, 0) && std::abs(r.width() - primary.width()) <= 1 &&
                     std::abs(r.height() - primary.height()) <= 1;
        if (coversAll_) {
            applyCover(true);
            return;
        }
        // Placed by the server's device pixels, as the cover is: Qt's own placing of a window
        // on a scaled screen starts from another corner.
        auto device = [scale](int logical) {
            return static_cast<int>(std::lround(logical * scale));
        };
        setPlace({primary_.x + device(r.x()), primary_.y + device(r.y()),
                  std::max(1, device(r.width())), std::max(1, device(r.height()))});
    }

    // Where the primary monitor lies in the window, in twips of the primary's logical pixels:
    // one twip is the same share of a device pixel for the text control in it as for the
    // screen's size (QtScreenMetrics), whatever the scale of the screen Qt puts the window on.
    TwipsRect primaryArea() {
        followMonitors(false);
        int x = place_.x, y = place_.y;
        if (!coversAll_ && dpy_) xreq::RootPosition(dpy_, xid_, x, y);
        const qreal scale = primaryScale();
        const double tx = TwipsPerPixelX() / scale, ty = TwipsPerPixelY() / scale;
        return {static_cast<float>((primary_.x - x) * tx),
                static_cast<float>((primary_.y - y) * ty), static_cast<float>(primary_.width * tx),
                static_cast<float>(primary_.height * ty)};
    }

    void keepAboveOthers() {
        topmost_ = true;
        if (isVisible()) {
            maintain();
            keepAbove_.start();
        }
    }

    void present() {
        if (isVisible()) return;
        auto showing = beforeShow;
        if (showing) showing();
        setVisible(true);
        if (dpy_) xreq::Raise(dpy_, xid_);
        // Once the window is there to be seen, the server's saver goes if it is on.
        if (serverSaverHeld_) xreq::ResetServerSaver(dpy_);
        // Without a window manager nobody else gives an override-redirect window the focus.
        requestActivate();
        maintain();
        if (topmost_) keepAbove_.start();
        int x = 0, y = 0;
        if (dpy_ && xreq::PointerInWindow(dpy_, xid_, x, y)) {
            pointer_ = QPoint(place_.x + x, place_.y + y);
            pointerKnown_ = true;
            const qreal ratio = devicePixelRatio();
            QCoreApplication::postEvent(this,
                                        new PointerAtShowEvent(QPointF(x / ratio, y / ratio)));
        }
    }

    bool grabbed() const { return keyboardGrabbed_ && pointerGrabbed_; }

    // Reads the monitors; on a change the window covers them all again (when it covers them),
    // and the handler hears of it: at once with notify, else soon after. A change first seen
    // by a mere question (primaryArea() from the text control) must still reach the handler,
    // or the text would stay placed on the old primary monitor.
    void followMonitors(bool notify) {
        if (!dpy_) return;
        const auto layout = ReadMonitorLayout(dpy_);
        if (!layout) return;
        const bool first = !known_;
        const bool changed = first || layout->coverage() != cover_ ||
                             layout->primaryArea() != primary_ ||
                             primaryName_ != (layout->primary() ? layout->primary()->name : "");
        known_ = true;
        cover_ = layout->coverage();
        primary_ = layout->primaryArea();
        primaryName_ = layout->primary() ? layout->primary()->name : "";
        if (coversAll_) applyCover(changed);
        if (changed && !first) unheard_ = true;
        if (!unheard_) return;
        if (!notify) {
            followSoon_.start();
            return;
        }
        unheard_ = false;
        auto monitorsChanged = handlers.monitorsChanged;
        if (monitorsChanged) monitorsChanged();
    }

protected:
    bool event(QEvent* e) override {
        // Handlers are called through copies: a handler may destroy this window.
        switch (e->type()) {
            case QEvent::MouseMove: {
                auto* m = static_cast<QMouseEvent*>(e);
                const QPoint device = (m->position() * devicePixelRatio()).toPoint();
                const QPoint root(place_.x + device.x(), place_.y + device.y());
                const bool warped = warpedTo(root);
                pointer_ = root;
                // The server moved the pointer off a monitor that went: nobody touched the mouse.
                if (warped) return true;
                reportMove(m->position());
                return true;
            }
            case QEvent::MouseButtonPress:
            case QEvent::Wheel: {
                // A turn of the wheel wakes the screen as a click does.
                auto click = handlers.click;
                if (click) click();
                return true;
            }
            case QEvent::KeyPress: {
                // Any key ends the run, whichever it is and whatever is held with it: the
                // handler's key code and shift state are 0, as nothing reads them.
                auto keyDown = handlers.keyDown;
                if (keyDown) keyDown(0, 0);
                return true;
            }
            default:
                break;
        }
        if (e->type() == PointerAtShowEvent::type()) {
            reportMove(static_cast<PointerAtShowEvent*>(e)->position);
            return true;
        }
        return QWindow::event(e);
    }

    void closeEvent(QCloseEvent* e) override {
        // The program decides when its window goes; a close request only tells it.
        e->ignore();
        auto closeRequested = handlers.closeRequested;
        if (closeRequested) closeRequested();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        const int kind = ev->response_type & 0x7F;
        // RandR's screen and output notices, which Qt asks for: the monitors may have changed.
        if (randrEvents_ >= 0 && (kind == randrEvents_ || kind == randrEvents_ + 1)) {
            noteWarpToCome();
            followSoon();
            return false;
        }
        switch (kind) {
            case XCB_VISIBILITY_NOTIFY: {
                auto* v = reinterpret_cast<xcb_visibility_notify_event_t*>(ev);
                if (v->window == xid_ && v->state != XCB_VISIBILITY_UNOBSCURED && isVisible())
                    maintainSoon();
                return false;
            }
            case XCB_BUTTON_PRESS: {
                // Under the grab the wheel comes as core buttons 4 to 7, which Qt drops where it
                // expects the wheel from XInput 2.
                auto* b = reinterpret_cast<xcb_button_press_event_t*>(ev);
                if (b->event != xid_ || b->detail < 4 || b->detail > 7) return false;
                auto click = handlers.click;
                if (click) click();
                return true;
            }
            default:
                return false;
        }
    }

private:
    // The X server keeps the pointer on a lit monitor: when the one under it goes (switched
    // off, unplugged, the screen shrunk), the server moves it onto another, and that motion
    // comes after the RandR notice. Looked at here, in the notice's turn, before Qt hands on
    // the motion. A monitor made by hand that goes moves no pointer: a motion from there that
    // stays off every monitor is the user's.
    void noteWarpToCome() {
        if (!dpy_ || !pointerKnown_) return;
        const auto layout = ReadMonitorLayout(dpy_);
        if (!layout) return;
        lit_.clear();
        for (const MonitorInfo& m : layout->monitors) lit_.push_back(m.area);
        if (lit_.empty()) lit_.push_back(layout->screen);
        if (onMonitor(pointer_)) return;
        warpComing_ = true;
        warpNoticed_.start();
    }

    bool onMonitor(QPoint p) const {
        return std::any_of(lit_.begin(), lit_.end(), [p](const DeviceRect& r) {
            return p.x() >= r.x && p.x() < r.right() && p.y() >= r.y && p.y() < r.bottom();
        });
    }

    // Whether the pointer's move to p is the server's.
    bool warpedTo(QPoint p) {
        pointerKnown_ = true;
        if (!warpComing_) return false;
        warpComing_ = false;
        return warpNoticed_.elapsed() < kWarpWithinMs && onMonitor(p);
    }

    // The handler's button and shift arguments are 0: a move ends the run whatever is held, so
    // nothing reads them.
    void reportMove(QPointF pos) {
        auto mouseMove = handlers.mouseMove;
        if (mouseMove)
            mouseMove(0, 0, static_cast<float>(pos.x() * TwipsPerPixelX()),
                      static_cast<float>(pos.y() * TwipsPerPixelY()));
    }

    // The X top-level of another window of this program on the screen, such as a password
    // dialog, which the saver window must neither cover nor take the input from; 0 if none.
    // A window that X holds inside the saver window (the text control) does not count.
    unsigned long ownWindowShown() const {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w == this || !w->isVisible() || !w->handle()) continue;
            const auto top = xreq::TopLevelOf(dpy_, static_cast<unsigned long>(w->winId()));
            if (top && top != xid_) return top;
        }
        return 0;
    }

    // Keeps the window on top and the input with it, or out of the way of the program's own
    // windows while one is up. Runs at show, when something covers the window, and from timers.
    void maintain() {
        if (!dpy_ || !isVisible()) return;
        if (const unsigned long own = ownWindowShown()) {
            if (keyboardGrabbed_ || pointerGrabbed_) xreq::Ungrab(dpy_);
            keyboardGrabbed_ = pointerGrabbed_ = false;
            if (topmost_) xreq::StackBelow(dpy_, xid_, own);
        } else {
            if (topmost_) xreq::Raise(dpy_, xid_);
            if (!keyboardGrabbed_) keyboardGrabbed_ = xreq::GrabKeyboard(dpy_, xid_);
            if (!pointerGrabbed_) pointerGrabbed_ = xreq::GrabPointer(dpy_, xid_);
        }
        xreq::Flush(dpy_);
        lastMaintain_.start();
        // Until the input is held, look again soon.
        if (grabbed()) grabRetry_.stop();
        else if (!grabRetry_.isActive()) grabRetry_.start();
    }

    void watchScreen(QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, this, [this] { followSoon(); });
    }

    void followSoon() {
        if (!followSoon_.isActive()) followSoon_.start();
    }

    qreal primaryScale() const { return ScaleOf(primaryName_); }

    void applyCover(bool changed) {
        if (changed || place_ != cover_) setPlace(cover_);
    }

    void setPlace(const DeviceRect& r) {
        place_ = r;
        if (!dpy_) return;
        xreq::MoveResize(dpy_, xid_, r);
        xreq::Flush(dpy_);
    }

    void maintainSoon() {
        if (maintainSoon_.isActive()) return;
        const qint64 since = lastMaintain_.isValid() ? lastMaintain_.elapsed() : kMinRaiseGapMs;
        maintainSoon_.start(static_cast<int>(std::max<qint64>(0, kMinRaiseGapMs - since)));
    }

    Display* dpy_ = nullptr;
    unsigned long xid_ = 0;
    bool serverSaverHeld_ = false;  // this window suspended the server's own saver
    bool topmost_ = false;
    bool coversAll_ = true;
    int randrEvents_ = -1;
    bool known_ = false;    // the layout below has been read
    bool unheard_ = false;  // a change the handler has not yet been told of
    DeviceRect cover_;      // every monitor, device pixels
    DeviceRect primary_;    // the primary monitor, device pixels
    std::string primaryName_;
    DeviceRect place_;  // the window, as last placed
    QTimer followSoon_;
    QPoint pointer_;  // where the pointer was last seen, device pixels of the root
    bool pointerKnown_ = false;
    bool warpComing_ = false;
    std::vector<DeviceRect> lit_;  // the monitors at the last RandR notice
    QElapsedTimer warpNoticed_;
    QTimer followPeriod_;
    bool keyboardGrabbed_ = false;
    bool pointerGrabbed_ = false;
    QTimer grabRetry_;
    QTimer maintainSoon_;
    QTimer keepAbove_;
    QElapsedTimer lastMaintain_;
};

X11SaverWindow::X11SaverWindow(const std::string& title) {
    if (!qGuiApp) throw Failure(FailureKind::Platform, "the saver window needs a GUI application");
    surface_ = std::make_unique<SaverSurface>();
    surface_->applyTitle(title);
}

X11SaverWindow::~X11SaverWindow() = default;

void X11SaverWindow::setTitle(const std::string& title) { surface_->applyTitle(title); }

void X11SaverWindow::setTopmost() { surface_->keepAboveOthers(); }

void X11SaverWindow::setBackgroundColor(std::int32_t bgr) { surface_->applyBackground(bgr); }

void X11SaverWindow::moveTo(float leftTwips, float topTwips, float widthTwips, float heightTwips) {
    if (!std::isfinite(leftTwips) || !std::isfinite(topTwips) || !std::isfinite(widthTwips) ||
        !std::isfinite(heightTwips))
        throw Failure(FailureKind::Argument, "the saver window cannot move to a non-finite place");
    surface_->place(leftTwips, topTwips, widthTwips, heightTwips);
}

void X11SaverWindow::show() { surface_->present(); }

void X11SaverWindow::setHandlers(SaverWindowHandlers handlers) {
    surface_->handlers = std::move(handlers);
}

TwipsRect X11SaverWindow::primaryArea() { return surface_->primaryArea(); }

WindowId X11SaverWindow::id() const { return static_cast<WindowId>(surface_->winId()); }

bool X11SaverWindow::inputGrabbed() const { return surface_->grabbed(); }

void X11SaverWindow::setBeforeShow(std::function<void()> showing) {
    surface_->beforeShow = std::move(showing);
}

X11WindowSystem::X11WindowSystem(TitleSearch search) : search_(std::move(search)) {}

std::unique_ptr<SaverWindow> X11WindowSystem::createSaverWindow(const std::string& title) {
    auto window = std::make_unique<X11SaverWindow>(title);
    window->setBeforeShow(beforeShow_);
    return window;
}

WindowId X11WindowSystem::findTopLevelWindow(const std::string& title) {
    return search_ ? search_(title) : 0;
}

}  // namespace vexa::x11

// ---- Xlib requests, on Qt's own connection ----
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>

namespace vexa::x11::xreq {

void SetTitle(Display* dpy, unsigned long win, const std::string& title) {
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const int length = static_cast<int>(title.size());
    XChangeProperty(dpy, win, netName, utf8, 8, PropModeReplace, bytes, length);
    // WM_NAME is Latin-1 text (STRING) by the ICCCM; other titles keep their UTF-8 bytes.
    std::string latin1;
    bool isLatin1 = true;
    for (std::size_t i = 0; i < title.size() && isLatin1; ++i) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c < 0x80) {
            latin1 += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < title.size()) {
            const auto next = static_cast<unsigned char>(title[++i]);
            latin1 += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
        } else {
            isLatin1 = false;
        }
    }
    if (isLatin1)
        XChangeProperty(dpy, win, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()),
                        static_cast<int>(latin1.size()));
    else XChangeProperty(dpy, win, XA_WM_NAME, utf8, 8, PropModeReplace, bytes, length);
}

void SetBackground(Display* dpy, unsigned long win, int red, int green, int blue) {
    XWindowAttributes attrs;
    unsigned long pixel = BlackPixel(dpy, DefaultScreen(dpy));
    if (XGetWindowAttributes(dpy, win, &attrs)) {
        XColor c{};
        c.red = static_cast<unsigned short>(red * 257);
        c.green = static_cast<unsigned short>(green * 257);
        c.blue = static_cast<unsigned short>(blue * 257);
        c.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(dpy, attrs.colormap, &c)) pixel = c.pixel;
    }
    // The server paints exposed parts itself: no drawing of ours, nothing between show and paint.
    XSetWindowBackground(dpy, win, pixel);
    XClearWindow(dpy, win);
}

void SelectVisibilityEvents(Display* dpy, unsigned long win) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, win, &attrs)) return;
    XSelectInput(dpy, win, attrs.your_event_mask | VisibilityChangeMask);
}

void Raise(Display* dpy, unsigned long win) { XRaiseWindow(dpy, win); }

unsigned long TopLevelOf(Display* dpy, unsigned long win) {
    const Window root = DefaultRootWindow(dpy);
    Window top = win;
    while (true) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, top, &r, &parent, &children, &n)) return 0;
        const XFreed<Window> owned(children);
        if (parent == root || parent == 0) return top;
        top = parent;
    }
}

void StackBelow(Display* dpy, unsigned long win, unsigned long sibling) {
    XWindowChanges changes{};
    changes.sibling = sibling;
    changes.stack_mode = Below;
    XConfigureWindow(dpy, win, CWSibling | CWStackMode, &changes);
}

bool GrabKeyboard(Display* dpy, unsigned long win) {
    return XGrabKeyboard(dpy, win, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
}

bool GrabPointer(Display* dpy, unsigned long win) {
    // Not owner events: everything the pointer does is reported to this window, also over
    // child windows.
    const unsigned int mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    return XGrabPointer(dpy, win, False, mask, GrabModeAsync, GrabModeAsync, None, None,
                        CurrentTime) == GrabSuccess;
}

bool PointerInWindow(Display* dpy, unsigned long win, int& x, int& y) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int mask = 0;
    return XQueryPointer(dpy, win, &root, &child, &rootX, &rootY, &x, &y, &mask) == True;
}

void Ungrab(Display* dpy) {
    XUngrabKeyboard(dpy, CurrentTime);
    XUngrabPointer(dpy, CurrentTime);
}

void Flush(Display* dpy) { XFlush(dpy); }

void Sync(Display* dpy) { XSync(dpy, False); }

void MoveResize(Display* dpy, unsigned long win, const DeviceRect& r) {
    // X keeps places in 16 bits and sizes in 15.
    auto place = [](int v) { return std::clamp(v, -32768, 32767); };
    auto size = [](int v) { return static_cast<unsigned>(std::clamp(v, 1, 32767)); };
    XMoveResizeWindow(dpy, win, place(r.x), place(r.y), size(r.width), size(r.height));
}

bool RootPosition(Display* dpy, unsigned long win, int& x, int& y) {
    Window child = 0;
    return XTranslateCoordinates(dpy, win, DefaultRootWindow(dpy), 0, 0, &x, &y, &child) == True;
}

int RandrEventBase(Display* dpy) {
    int events = 0, errors = 0;
    return XRRQueryExtension(dpy, &events, &errors) ? events : -1;
}

bool SuspendServerSaver(Display* dpy, bool suspend) {
    int events = 0, errors = 0, major = 0, minor = 0;
    if (!XScreenSaverQueryExtension(dpy, &events, &errors) ||
        !XScreenSaverQueryVersion(dpy, &major, &minor) || major < 1 || (major == 1 && minor < 1))
        return false;
    XScreenSaverSuspend(dpy, suspend ? True : False);
    XFlush(dpy);
    return true;
}

void ResetServerSaver(Display* dpy) {
    XForceScreenSaver(dpy, ScreenSaverReset);
    XFlush(dpy);
}

}  // namespace vexa::x11::xreq
