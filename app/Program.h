#pragma once
// The whole program once the application object exists: the real platform, the Context, Main,
// and the event loop while a form is loaded.
#include <string>

#include "app/Arguments.h"

namespace vexa {

// Runs the program for its arguments and gives the process exit status: 0 (also when SIGTERM,
// SIGINT or SIGHUP ended it), or 1 after the unhandled-failure report (one line
// "vexascr: <failure>" on standard error), which also reports a bad window to draw into.
int RunProgram(const ProgramArguments& arguments);

}  // namespace vexa
