/*
 * Binds each X handle type to the library call that frees it, so that an owner going out of scope
 * releases its handle the right way. An empty owner makes no call, since unique_ptr skips its
 * deleter on null.
 */
#include "platform/kit/XHandles.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace vexa {

void XDeleter<Display>::operator()(Display* display) const noexcept { XCloseDisplay(display); }
void XDeleter<xcb_connection_t>::operator()(xcb_connection_t* c) const noexcept {
    xcb_disconnect(c);
}
void XDeleter<XRRScreenResources>::operator()(XRRScreenResources* r) const noexcept {
    XRRFreeScreenResources(r);
}
void XDeleter<XRROutputInfo>::operator()(XRROutputInfo* o) const noexcept { XRRFreeOutputInfo(o); }
void XDeleter<XRRCrtcInfo>::operator()(XRRCrtcInfo* c) const noexcept { XRRFreeCrtcInfo(c); }
void XDeleter<XRRScreenConfiguration>::operator()(XRRScreenConfiguration* c) const noexcept {
    XRRFreeScreenConfigInfo(c);
}
void XDeleter<XRRMonitorInfo>::operator()(XRRMonitorInfo* m) const noexcept { XRRFreeMonitors(m); }

void XFreeDeleter::operator()(void* p) const noexcept { XFree(p); }

std::string AtomName(Display* display, unsigned long atom) {
    // Atom 0 is never sent to the server, which would answer it with a BadAtom error.
    const XFreed<char> text(atom ? XGetAtomName(display, atom) : nullptr);
    return text ? std::string(text.get()) : std::string();
}

}  // namespace vexa
