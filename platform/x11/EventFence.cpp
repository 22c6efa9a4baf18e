#include "platform/x11/EventFence.h"

#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>

#include "platform/kit/QtX11.h"

namespace vexa::x11 {

EventFence::~EventFence() {
    if (!window_) return;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    // Qt's connection goes with the application; the window goes with it then.
    xcb_connection_t* c = QtXcbConnection();
    if (c) {
        xcb_destroy_window(c, window_);
        xcb_flush(c);
    }
}

bool EventFence::ready() {
    if (window_) return true;
    xcb_connection_t* c = QtXcbConnection();
    if (!c || xcb_connection_has_error(c)) return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) return false;
    window_ = xcb_generate_id(c);
    // Input-only and never mapped: it shows nothing and takes no input.
    xcb_create_window(c, 0, window_, screens.data->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

bool EventFence::send() {
    if (!ready()) return false;
    xcb_connection_t* c = QtXcbConnection();
    xcb_client_message_event_t mark{};
    mark.response_type = XCB_CLIENT_MESSAGE;
    mark.format = 32;
    mark.window = window_;
    mark.type = XCB_ATOM_NONE;
    mark.data.data32[0] = ++sent_;
    // With no event mask, the server hands the event to the window's maker: Qt's connection.
    xcb_send_event(c, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&mark));
    xcb_flush(c);
    return true;
}

bool EventFence::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (!window_ || type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* mark = static_cast<const xcb_client_message_event_t*>(message);
    if (mark->window != window_) return false;
    seen_ = mark->data.data32[0];
    return true;
}

}  // namespace vexa::x11
