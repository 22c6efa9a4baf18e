#pragma once
// Finds a top-level window by its exact title, of any class, mapped or not, on the X display.
//
// A top-level window is a child of a root window, or a client window (one with WM_STATE) inside a
// window manager's frame. Its title is _NET_WM_NAME (UTF-8) or WM_NAME (Latin-1, UTF-8, or
// compound text without escape sequences); either one equal to the title byte for byte, in UTF-8,
// is a match. The search uses a connection of its own: every X error (a window that vanished
// during the search, say) is an answer, never an abort, and it never disturbs Qt's connection.
#include <string>

#include "platform/Types.h"

namespace vexa::x11 {

class X11WindowFinder {
public:
    // displayName as for XOpenDisplay; "" is $DISPLAY.
    explicit X11WindowFinder(std::string displayName = "");

    // The first window found with this title, 0 when there is none. Throws Failure(Platform)
    // when the display cannot be reached.
    WindowId find(const std::string& title) const;

    // How deep below a root the search looks for clients inside frames.
    static constexpr int kMaxDepth = 4;
    // Windows looked at, at most, in one search.
    static constexpr std::size_t kMaxWindows = 50000;

private:
    std::string displayName_;
};

}  // namespace vexa::x11
