#pragma once
// The saver natively on Wayland: the program as RunProgram composes it, with the Wayland
// backend's window, cursor, screen, text surface and resolution in place of X11's.
#include "app/Arguments.h"

namespace vexa {

namespace wayland {
class WaylandDisplay;
}

int RunWaylandSaver(const ProgramArguments& arguments, wayland::WaylandDisplay& display);

}  // namespace vexa
