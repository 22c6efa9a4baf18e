/*
 * Turns pixel values into colours by the masks of a visual, and holds two small jobs on a bare
 * Display: judging the cursor and asking a window to close.
 */
#include "tests/support/XPixels.h"

#include <X11/extensions/Xfixes.h>

#include <cstddef>

#include "platform/kit/XHandles.h"

namespace vexa::test {

int MaskShift(unsigned long mask) {
    int shift = 0;
    // The test for 0 comes first, as an empty mask would never show a set bit.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int Channel(unsigned long pixel, unsigned long mask) {
    const unsigned long max = mask >> MaskShift(mask);
    // With mask 0xF800 max is 31, so a stored 16 gives 16 * 255 / 31 = 131.
    return max ? static_cast<int>(((pixel & mask) >> MaskShift(mask)) * 255 / max) : 0;
}

bool CursorBlank(Display* dpy) {
    const XFreed<XFixesCursorImage> owned(XFixesGetCursorImage(dpy));
    const XFixesCursorImage* img = owned.get();
    if (!img) return false;
    bool blank = true;
    const std::size_t n = static_cast<std::size_t>(img->width) * img->height;
    for (std::size_t i = 0; i < n && blank; ++i)
        if ((img->pixels[i] >> 24) & 0xFF) blank = false;
    return blank;
}

void SendDeleteWindow(Display* dpy, Window window) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &ev);
    XSync(dpy, False);
}

}  // namespace vexa::test
