#pragma once
// Small raw-Xlib pieces that the tests' own X clients share.
#include <X11/Xlib.h>

namespace vexa::test {

// The position of a visual's channel mask (0x00FF00 -> 8).
int MaskShift(unsigned long mask);
// A pixel's channel under a visual's mask, scaled to 0..255; 0 for an empty mask.
int Channel(unsigned long pixel, unsigned long mask);
// True when the cursor the server shows now is fully transparent (XFixes).
bool CursorBlank(Display* dpy);
// A WM_DELETE_WINDOW request to the window, as a window manager sends it.
void SendDeleteWindow(Display* dpy, Window window);

}  // namespace vexa::test
