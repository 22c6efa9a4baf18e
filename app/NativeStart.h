#pragma once
// The program's start where the backend is not X11 (app/Backend.h): Qt on the platform the
// backend needs, no X display and nothing that watches one.
#include <memory>
#include <string>

#include "app/Arguments.h"
#include "app/Backend.h"

namespace vexa {

// Runs the program for its arguments on backend (WaylandSaver with its compositor connection in
// display, or WaylandDialog) and ends the process as FinishProcess does; 0 for a run that ended
// by itself.
int RunNatively(Backend backend, std::unique_ptr<wayland::WaylandDisplay> display,
                const char* programPath, const ProgramArguments& arguments);

}  // namespace vexa
