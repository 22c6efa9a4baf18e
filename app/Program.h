#pragma once
// The whole program once the application object exists: the real platform, the Context, Main,
// and the event loop while a form is loaded.
#include <string>

namespace vexa {

// The arguments after the program's path, joined by single blanks.
std::string JoinArguments(int argc, const char* const* argv);

// Runs the program for commandLine and gives the process exit status: 0 (also when SIGTERM,
// SIGINT or SIGHUP ended it), or 1 after the unhandled-failure report (one line
// "vexascr: <failure>" on standard error), which also reports a bad window to draw into.
int RunProgram(const std::string& commandLine);

}  // namespace vexa
