#include "platform/x11/X11HostWindows.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "core/Failure.h"
#include "platform/Types.h"
#include "platform/kit/QtOwned.h"
#include "platform/kit/QtX11.h"
#include "platform/kit/XHandles.h"

namespace vexa::x11 {
namespace {

// X resource ids keep their top three bits clear; anything else names no window, and a
// 32-bit request must never see a wider number cut down to a valid one.
constexpr WindowId kLargestXid = 0x1FFFFFFF;

bool PlausibleXid(WindowId window) { return window != 0 && window <= kLargestXid; }

xcb_window_t Xid(WindowId window) { return static_cast<xcb_window_t>(window); }

QScreen* PrimaryScreen() { return QGuiApplication::primaryScreen(); }

// A window of ours; deleting the object destroys the window unless Qt already has (with a
// foreign parent that went first). The hidden form is one too, and is simply never placed.
class X11OwnWindow : public PictureBox {
public:
    X11OwnWindow(X11HostWindows& hosts, QtOwned<QWindow> window)
        : hosts_(hosts), window_(std::move(window)), id_(hosts.adopt(window_.get())) {}
    ~X11OwnWindow() override { hosts_.forget(id_); }
    WindowId id() const override { return id_; }

    void moveTo(float leftTwips, float topTwips, float widthTwips, float heightTwips) override {
        if (!window_) return;
        QScreen* screen = PrimaryScreen();
        const double perPixelX = TwipsPerPixel(screen ? screen->logicalDotsPerInchX() : 0);
        const double perPixelY = TwipsPerPixel(screen ? screen->logicalDotsPerInchY() : 0);
        auto px = [](float twips, double twipsPerPixel) {
            return static_cast<int>(std::lround(static_cast<double>(twips) / twipsPerPixel));
        };
        window_->setGeometry(px(leftTwips, perPixelX), px(topTwips, perPixelY),
                             px(widthTwips, perPixelX), px(heightTwips, perPixelY));
    }

private:
    X11HostWindows& hosts_;
    QtOwned<QWindow> window_;
    WindowId id_;
};

}  // namespace

X11HostWindows::X11HostWindows() {
    connection_ = QtXcbConnection();
    if (!connection_)
        throw Failure(FailureKind::Platform, "host windows need Qt on the xcb (X11) platform");
    wmProtocols_ = internAtom("WM_PROTOCOLS");
    wmDeleteWindow_ = internAtom("WM_DELETE_WINDOW");
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    if (setup) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        if (it.rem > 0) blackPixel_ = it.data->black_pixel;
    }
    defaultToken_ =
        registerWindowProc([this](WindowId window, std::uint32_t message, std::uintptr_t,
                                  std::intptr_t) { return defaultProc(window, message); });
    qGuiApp->installNativeEventFilter(this);
}

X11HostWindows::~X11HostWindows() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    // A foreign wrapper takes any of our windows still inside it along; their objects see that.
    foreign_.clear();
}

std::uint32_t X11HostWindows::internAtom(const char* name) {
    auto cookie =
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    XcbReply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(connection_, cookie, nullptr)};
    return reply ? reply->atom : 0;
}

WindowId X11HostWindows::adopt(QWindow* window) {
    window->create();
    const WindowId id = window->winId();
    own_[id] = Own{QPointer<QWindow>(window), defaultToken_};
    return id;
}

void X11HostWindows::forget(WindowId window) { own_.erase(window); }

QWindow* X11HostWindows::qtWindow(WindowId window) const {
    auto it = own_.find(window);
    return it == own_.end() ? nullptr : it->second.window.data();
}

std::unique_ptr<OwnWindow> X11HostWindows::createHiddenFormWindow() {
    auto window = MakeQtOwned<QWindow>();
    window->setObjectName(QStringLiteral("frmPreview"));
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Created, so it has a window id and can take the picture box back, but never mapped.
    return std::make_unique<X11OwnWindow>(*this, std::move(window));
}

std::unique_ptr<PictureBox> X11HostWindows::createPictureBox(WindowId parent) {
    QWindow* parentWindow = qtWindow(parent);
    if (!parentWindow && isWindow(parent)) parentWindow = foreignWindow(parent);
    if (!parentWindow)
        throw Failure(FailureKind::Platform,
                      "no window " + std::to_string(parent) + " for the picture box");
    auto owned = MakeQtOwned<QWindow>(parentWindow);
    QWindow* window = owned.get();
    window->setObjectName(QStringLiteral("picPreview"));
    window->setFlags(Qt::FramelessWindowHint);
    auto box = std::make_unique<X11OwnWindow>(*this, std::move(owned));
    // The server paints the black itself, at once and whatever this process is doing.
    const std::uint32_t values[] = {blackPixel_};
    xcb_change_window_attributes(connection_, Xid(box->id()), XCB_CW_BACK_PIXEL, values);
    xcb_clear_area(connection_, 0, Xid(box->id()), 0, 0, 0, 0);
    window->setVisible(true);
    xcb_flush(connection_);
    return box;
}

bool X11HostWindows::isWindow(WindowId window) {
    if (!PlausibleXid(window)) return false;
    auto cookie = xcb_get_window_attributes(connection_, Xid(window));
    return static_cast<bool>(XcbAnswer(connection_, cookie, xcb_get_window_attributes_reply));
}

PixelRect X11HostWindows::clientRect(WindowId window) {
    if (!PlausibleXid(window)) return {};
    // Both asked at once; the attributes make sure it is a window, not some other drawable.
    auto attributes = xcb_get_window_attributes(connection_, Xid(window));
    auto geometry = xcb_get_geometry(connection_, Xid(window));
    const auto a = XcbAnswer(connection_, attributes, xcb_get_window_attributes_reply);
    const auto g = XcbAnswer(connection_, geometry, xcb_get_geometry_reply);
    if (!a || !g) return {};
    // Qt's logical pixels, the unit the twips are converted with.
    QScreen* screen = PrimaryScreen();
    const double ratio = screen && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1;
    return {0, 0, static_cast<std::int32_t>(std::lround(g->width / ratio)),
            static_cast<std::int32_t>(std::lround(g->height / ratio))};
}

WindowId X11HostWindows::parentOf(WindowId window) {
    const auto reply =
        XcbAnswer(connection_, xcb_query_tree(connection_, Xid(window)), xcb_query_tree_reply);
    return reply ? reply->parent : 0;
}

QWindow* X11HostWindows::foreignWindow(WindowId window) {
    auto it = foreign_.find(window);
    if (it != foreign_.end()) return it->second.get();
    std::unique_ptr<QWindow> wrapper(QWindow::fromWinId(static_cast<WId>(window)));
    QWindow* found = wrapper.get();
    if (wrapper) foreign_[window] = std::move(wrapper);
    return found;
}

bool X11HostWindows::setParent(WindowId child, WindowId parent) {
    QWindow* window = qtWindow(child);
    if (!window || !isWindow(child) || !isWindow(parent)) return false;
    QWindow* target = qtWindow(parent);
    if (!target) target = foreignWindow(parent);
    if (!target) return false;
    window->setParent(target);
    // Qt may decline (another screen, say); the server's tree tells what really happened.
    return parentOf(child) == parent;
}

std::uintptr_t X11HostWindows::setWindowProc(WindowId window, std::uintptr_t procToken) {
    auto it = own_.find(window);
    if (it == own_.end() || !it->second.window || !isWindow(window)) return 0;
    const std::uintptr_t previous = it->second.proc;
    it->second.proc = procToken;
    return previous;
}

std::uintptr_t X11HostWindows::registerWindowProc(WindowProc proc) {
    const std::uintptr_t token = nextToken_++;
    procs_[token] = std::move(proc);
    return token;
}

std::int32_t X11HostWindows::callWindowProc(std::uintptr_t procToken, WindowId window,
                                            std::uint32_t message, std::uintptr_t wParam,
                                            std::intptr_t lParam) {
    auto it = procs_.find(procToken);
    if (it == procs_.end()) return 0;
    WindowProc proc = it->second;  // the procedure may register others meanwhile
    return proc(window, message, wParam, lParam);
}

std::int32_t X11HostWindows::defaultProc(WindowId window, std::uint32_t message) {
    if (message == kWmClose) {
        if (QWindow* w = qtWindow(window)) w->destroy();
        return 0;
    }
    // Anything else: Qt handles the event that brought it, as it would without any procedure.
    if (dispatch_ && dispatch_->window == window && dispatch_->message == message)
        dispatch_->passOn = true;
    return 0;
}

bool X11HostWindows::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    WindowId window = 0;
    std::uint32_t code = 0;
    std::uintptr_t wParam = 0;
    switch (event->response_type & 0x7F) {
        case XCB_CLIENT_MESSAGE: {
            const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (e->format == 32 && e->type == wmProtocols_ &&
                e->data.data32[0] == wmDeleteWindow_) {
                window = e->window;
                code = kWmClose;
            }
            break;
        }
        case XCB_EXPOSE:
            window = reinterpret_cast<const xcb_expose_event_t*>(event)->window;
            code = kWmPaint;
            break;
        // The structure events also reach a parent that asked for its children's; only the
        // window's own copy counts.
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (e->event == e->window) {
                window = e->window;
                code = kWmDestroy;
            }
            break;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            // Both events start with the same event and window fields.
            const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (e->event == e->window) {
                window = e->window;
                code = kWmShowWindow;
                wParam = (event->response_type & 0x7F) == XCB_MAP_NOTIFY ? 1 : 0;
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (e->event == e->window) {
                window = e->window;
                code = kWmWindowPosChanged;
            }
            break;
        }
        default:
            break;
    }
    if (code == 0) return false;
    auto it = own_.find(window);
    if (it == own_.end() || !it->second.window) return false;

    Dispatch dispatch{window, code, false};
    Dispatch* outer = dispatch_;
    dispatch_ = &dispatch;
    callWindowProc(it->second.proc, window, code, wParam, 0);
    dispatch_ = outer;
    return !dispatch.passOn;
}

}  // namespace vexa::x11
