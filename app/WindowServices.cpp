/*
 * Builds the saver window system, the cursor service and the preview's host windows, each owned by
 * the caller; only the host windows depend on whether Qt has an X connection.
 */
#include "app/WindowServices.h"

#include <string>

#include "platform/kit/QtX11.h"
#include "platform/wayland/WaylandWindowSystem.h"
#include "platform/x11/QtCursor.h"
#include "platform/x11/X11HostWindows.h"
#include "platform/x11/X11SaverWindow.h"

namespace vexa {

std::unique_ptr<x11::X11WindowSystem> MakeWindowSystem(const x11::X11WindowFinder& finder) {
    // The lambda holds a reference, so each search asks the caller's finder.
    return std::make_unique<x11::X11WindowSystem>(
        [&finder](const std::string& title) { return finder.find(title); });
}

std::unique_ptr<CursorService> MakeCursorService() { return std::make_unique<x11::QtCursor>(); }

std::unique_ptr<HostWindows> MakeHostWindows() {
    // The dialog on Qt's wayland platform has no X windows, nor needs any.
    if (!QtXcbConnection()) return std::make_unique<wayland::NoHostWindows>();
    return std::make_unique<x11::X11HostWindows>();
}

}  // namespace vexa
