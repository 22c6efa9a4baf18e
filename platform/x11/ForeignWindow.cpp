/*
 * Watches and paints a window through Qt's xcb connection. The constructor proves that the window
 * exists, subscribes to its structure events and reads its first size. From then on
 * nativeEventFilter, which Qt calls for events it takes from the queue, keeps the size current and
 * reports destruction through gone_ and the handler. Painting asks the server again each time,
 * because the window can vanish before its destroy event is read.
 */
#include "platform/x11/ForeignWindow.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdio>

#include "core/Failure.h"
#include "platform/kit/QtX11.h"
#include "platform/kit/XHandles.h"

namespace vexa::x11 {

// At the end of this file: Xlib's macros would clash with Qt's names above.
unsigned long DefaultRootOf(Display* display);

namespace {

xcb_connection_t* RequireConnection() {
    xcb_connection_t* c = QtXcbConnection();
    if (!c) throw Failure(FailureKind::Platform, "drawing into another window needs X11");
    return c;
}

bool IsRoot(xcb_connection_t* c, xcb_window_t window) {
    // A display can have several screens, each with a root of its own, so the id is compared with
    // the root of each.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it))
        if (it.data->root == window) return true;
    return false;
}

}  // namespace

std::string WindowIdText(WindowId id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
    return text;
}

WindowId ForeignWindow::RootWindow() {
    // Comes first so that a program not running on X11 gets the message about X11 rather than the
    // one about Xlib.
    RequireConnection();
    Display* display = QtXDisplay();
    if (!display) throw Failure(FailureKind::Platform, "drawing into the root window needs Xlib");
    return DefaultRootOf(display);
}

ForeignWindow::ForeignWindow(WindowId id, const std::string& source)
    : connection_(RequireConnection()), id_(id) {
    const std::string prefix = source.empty() ? "" : source + ": ";
    const std::string missing = prefix + "there is no window " + WindowIdText(id);
    // X resource ids leave the top three bits of their 32 clear, so a larger value can name no
    // window. Testing before the cast also keeps a wide id from being cut down to the id of some
    // other window.
    if (id == 0 || id > 0x1FFFFFFFu) throw Failure(FailureKind::Platform, missing);
    const auto xid = static_cast<xcb_window_t>(id);

    // Structure events first, then the size: a window destroyed after the size was read is
    // sure to report it.
    const auto attributes = XcbAnswer(connection_, xcb_get_window_attributes(connection_, xid),
                                      xcb_get_window_attributes_reply);
    if (!attributes) throw Failure(FailureKind::Platform, missing);
    // Setting an event mask replaces this client's earlier one on the window, so the bits already
    // selected, by Qt for instance, are kept. Other clients' masks are separate and stay
    // untouched.
    const std::uint32_t mask[] = {attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    // The check waits for the server's verdict, so a window destroyed since the previous answer
    // shows up here as an error reply.
    const XcbReply<xcb_generic_error_t> refused(xcb_request_check(
        connection_,
        xcb_change_window_attributes_checked(connection_, xid, XCB_CW_EVENT_MASK, mask)));
    if (refused) throw Failure(FailureKind::Platform, missing);
    const auto geometry =
        XcbAnswer(connection_, xcb_get_geometry(connection_, xid), xcb_get_geometry_reply);
    if (!geometry) throw Failure(FailureKind::Platform, missing);
    width_ = geometry->width;
    height_ = geometry->height;
    // Installed last: when the constructor throws, the destructor does not run, and a filter
    // installed earlier would stay registered with a dead object.
    qGuiApp->installNativeEventFilter(this);
}

ForeignWindow::~ForeignWindow() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    // The wallpaper comes back where the root was painted over.
    if (paintedOver_ && QtXcbConnection() == connection_) {
        // Zero width and height stretch the area to the window's far edges. The caller's test of
        // the connection matters because the pointer kept here is of no use once Qt has closed it.
        xcb_clear_area(connection_, 0, static_cast<xcb_window_t>(id_), 0, 0, 0, 0);
        xcb_flush(connection_);
    }
}

void ForeignWindow::fill(std::int32_t bgr) {
    if (gone_) return;
    const auto xid = static_cast<xcb_window_t>(id_);
    const auto attributes = XcbAnswer(connection_, xcb_get_window_attributes(connection_, xid),
                                      xcb_get_window_attributes_reply);
    // gone_ turns true when the destroy event is handled, so a missing answer here means the
    // window went first.
    if (!attributes) return;
    const auto channel = [bgr](int shift) {
        // Multiplying by 257 spreads 8 bits over the 16 that X expects: 0xFF becomes 0xFFFF and
        // 0x80 becomes 0x8080. Red sits in the lowest byte, hence the shifts 0, 8 and 16.
        return static_cast<std::uint16_t>(((bgr >> shift) & 0xFF) * 257);
    };
    const auto color = XcbAnswer(
        connection_,
        xcb_alloc_color(connection_, attributes->colormap, channel(0), channel(8), channel(16)),
        xcb_alloc_color_reply);
    if (!color) return;
    const std::uint32_t values[] = {color->pixel};
    if (IsRoot(connection_, xid)) {
        // The root's background is the desktop's wallpaper, which X cannot give back once
        // replaced: paint over it for now instead, and let it show again where it is exposed.
        const xcb_gcontext_t gc = xcb_generate_id(connection_);
        xcb_create_gc(connection_, gc, xid, XCB_GC_FOREGROUND, values);
        const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(width_),
                                  static_cast<std::uint16_t>(height_)};
        xcb_poly_fill_rectangle(connection_, xid, gc, 1, &all);
        xcb_free_gc(connection_, gc);
        paintedOver_ = true;
    } else {
        xcb_change_window_attributes(connection_, xid, XCB_CW_BACK_PIXEL, values);
        // A new background pixel changes nothing on the screen by itself; clearing the window
        // paints it now.
        xcb_clear_area(connection_, 0, xid, 0, 0, 0, 0);
    }
    xcb_flush(connection_);
}

bool ForeignWindow::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, such as a window manager's synthetic
    // configure event; masking it lets those count too.
    switch (event->response_type & 0x7F) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            // The event field names the window on which the event was selected. Requiring it to be
            // this one leaves out copies delivered through a selection on the parent.
            if (e->window == id_ && e->event == id_) {
                width_ = e->width;
                height_ = e->height;
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (e->window == id_ && !gone_) {
                // Set before the handler runs, so the handler already sees gone() as true and a
                // second destroy event does not call it again.
                gone_ = true;
                // A copy: the handler may drop this object's owner.
                auto handler = goneHandler_;
                if (handler) handler();
            }
            break;
        }
        default:
            break;
    }
    // Qt sees everything too; it keeps its own view of the windows.
    return false;
}

}  // namespace vexa::x11

#include <X11/Xlib.h>

namespace vexa::x11 {

unsigned long DefaultRootOf(Display* display) { return XDefaultRootWindow(display); }

}  // namespace vexa::x11
