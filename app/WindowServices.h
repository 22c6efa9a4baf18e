#pragma once
// The window services the program runs with: the saver window system (its search for a window
// by title is the real X11 one), the cursor and the preview's host windows.
#include <memory>

#include "platform/HostWindows.h"
#include "platform/SaverWindow.h"
#include "platform/x11/X11SaverWindow.h"
#include "platform/x11/X11WindowFinder.h"

namespace vexa {

// finder must outlive the window system.
std::unique_ptr<x11::X11WindowSystem> MakeWindowSystem(const x11::X11WindowFinder& finder);
std::unique_ptr<CursorService> MakeCursorService();
std::unique_ptr<HostWindows> MakeHostWindows();

}  // namespace vexa
