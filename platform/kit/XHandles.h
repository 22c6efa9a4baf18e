#pragma once
// Owners of what xcb and Xlib hand out: a reply or error (malloc'd, freed with free), an xcb
// connection, an Xlib connection and Xlib's own memory. Xlib itself stays out of this header:
// its macros (None, Bool, Status...) clash with Qt's names.
#include <xcb/xcb.h>

#include <cstdint>

#include <cstdlib>
#include <memory>
#include <string>

typedef struct _XDisplay Display;

namespace vexa {

struct FreeMalloced {
    void operator()(void* p) const noexcept { std::free(p); }
};
// An xcb reply, error or event.
template <typename T>
using XcbReply = std::unique_ptr<T, FreeMalloced>;

// The reply to cookie, or null when there is none. An error the server answers with is taken
// and freed here: with no place for it, xcb would queue it as an event, for Qt to report.
template <typename R, typename Cookie>
XcbReply<R> XcbAnswer(xcb_connection_t* c, Cookie cookie,
                      R* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<R> answer(reply(c, cookie, &error));
    std::free(error);
    return answer;
}

// Whether window still exists on the server (one round trip); false without a connection. Asked
// with GetWindowAttributes, which only a window answers (a pixmap answers GetGeometry too).
inline bool XWindowExists(xcb_connection_t* c, std::uint32_t window) {
    if (!c || !window) return false;
    return static_cast<bool>(
        XcbAnswer(c, xcb_get_window_attributes(c, window), xcb_get_window_attributes_reply));
}

struct DisconnectXcb {
    void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
};
// xcb_connect's result, failed or not: a failed connection is to be disconnected too.
using XcbConnection = std::unique_ptr<xcb_connection_t, DisconnectXcb>;

struct CloseXDisplay {
    void operator()(Display* display) const noexcept;
};
// A connection opened with XOpenDisplay.
using UniqueXDisplay = std::unique_ptr<Display, CloseXDisplay>;

struct XFreeDeleter {
    void operator()(void* p) const noexcept;
};
// Memory Xlib returns for the caller to XFree (atom names, property data, window lists).
template <typename T>
using XFreed = std::unique_ptr<T, XFreeDeleter>;

// The atom's name; "" for no atom (0) or an unknown one.
std::string AtomName(Display* display, unsigned long atom);

}  // namespace vexa
