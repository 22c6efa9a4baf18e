#pragma once
// Owners of what xcb, Xlib and RandR hand out: a reply or error (malloc'd, freed with free), an
// xcb connection, an Xlib connection, Xlib's own memory and RandR's records. Xlib itself stays
// out of this header: its macros (None, Bool, Status...) clash with Qt's names.
#include <xcb/xcb.h>

#include <cstdint>

#include <cstdlib>
#include <memory>
#include <string>

typedef struct _XDisplay Display;
typedef struct _XRRScreenResources XRRScreenResources;
typedef struct _XRROutputInfo XRROutputInfo;
typedef struct _XRRCrtcInfo XRRCrtcInfo;
typedef struct _XRRScreenConfiguration XRRScreenConfiguration;
typedef struct _XRRMonitorInfo XRRMonitorInfo;

namespace vexa {

// How each X type that has a call of its own to free it is freed: one specialisation per type,
// beside the library call (XHandles.cpp). A type without one is no XOwned: it does not compile.
template <typename T>
struct XDeleter;

// One object, or RandR's array of them, that its library frees with that type's call.
template <typename T>
using XOwned = std::unique_ptr<T, XDeleter<T>>;

template <>
struct XDeleter<Display> {  // XCloseDisplay
    void operator()(Display* p) const noexcept;
};
template <>
struct XDeleter<xcb_connection_t> {  // xcb_disconnect
    void operator()(xcb_connection_t* p) const noexcept;
};
template <>
struct XDeleter<XRRScreenResources> {  // XRRFreeScreenResources
    void operator()(XRRScreenResources* p) const noexcept;
};
template <>
struct XDeleter<XRROutputInfo> {  // XRRFreeOutputInfo
    void operator()(XRROutputInfo* p) const noexcept;
};
template <>
struct XDeleter<XRRCrtcInfo> {  // XRRFreeCrtcInfo
    void operator()(XRRCrtcInfo* p) const noexcept;
};
template <>
struct XDeleter<XRRScreenConfiguration> {  // XRRFreeScreenConfigInfo
    void operator()(XRRScreenConfiguration* p) const noexcept;
};
template <>
struct XDeleter<XRRMonitorInfo> {  // XRRFreeMonitors, the whole list
    void operator()(XRRMonitorInfo* p) const noexcept;
};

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

// xcb_connect's result, failed or not: a failed connection is to be disconnected too.
using XcbConnection = XOwned<xcb_connection_t>;

// A connection opened with XOpenDisplay.
using UniqueXDisplay = XOwned<Display>;

struct XFreeDeleter {
    void operator()(void* p) const noexcept;
};
// Memory Xlib returns for the caller to XFree (atom names, property data, window lists).
template <typename T>
using XFreed = std::unique_ptr<T, XFreeDeleter>;

// The atom's name; "" for no atom (0) or an unknown one.
std::string AtomName(Display* display, unsigned long atom);

}  // namespace vexa
