#include "app/WindowServices.h"

#include <string>

#include "platform/x11/QtCursor.h"
#include "platform/x11/X11HostWindows.h"
#include "platform/x11/X11SaverWindow.h"

namespace vexa {

std::unique_ptr<x11::X11WindowSystem> MakeWindowSystem(const x11::X11WindowFinder& finder) {
    return std::make_unique<x11::X11WindowSystem>(
        [&finder](const std::string& title) { return finder.find(title); });
}

std::unique_ptr<CursorService> MakeCursorService() { return std::make_unique<x11::QtCursor>(); }

std::unique_ptr<HostWindows> MakeHostWindows() { return std::make_unique<x11::X11HostWindows>(); }

}  // namespace vexa
