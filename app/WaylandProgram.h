#pragma once
// The saver natively on Wayland: the program as RunProgram composes it, with the Wayland
// backend's window, cursor, screen, text surface and resolution in place of X11's.
#include "app/Arguments.h"

#include "app/Program.h"

namespace vexa {

namespace wayland {
class WaylandDisplay;
}

// As RunProgram, on the Wayland backend.
ProgramEnd RunWaylandSaver(const ProgramArguments& arguments, wayland::WaylandDisplay& display);

}  // namespace vexa
