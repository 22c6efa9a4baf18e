#pragma once
// The whole program once the application object exists: the real platform, the Context, Main,
// and the event loop while a form is loaded.
#include <string>

#include "app/Arguments.h"

namespace vexa {

// How the process is to end once the run is over.
struct ProgramEnd {
    // 0, or 1 after the unhandled-failure report (one line "vexascr: <failure>" on standard
    // error), which also reports a bad window to draw into.
    int status = 0;
    // With status 0: the signal (SIGTERM, SIGINT or SIGHUP) that asked the run to end, by which
    // the process then ends itself (posix::EndBySignal); 0 when the run ended by itself.
    int signal = 0;
};

// Runs the program for its arguments. SIGTERM, SIGINT and SIGHUP end the run in order; the dialog,
// the preview and the saver in another program's window end at the latest half a second after
// one, whatever the X server does.
ProgramEnd RunProgram(const ProgramArguments& arguments);

// Ends the process as end says, the run's own clean-up being done: after a failure, already
// reported in its line, with its status and without the libraries' teardown (after some failures,
// memory exhausted, that teardown fails in turn and a crash in Mesa would follow the line); asked
// to end by a signal, by that signal, as Unix programs do, so that XScreenSaver and shells see the
// end they asked for (Qt's teardown is left out: with a stopped server it would wait for it).
// Returns 0 only for a run that ended by itself.
int FinishProcess(const ProgramEnd& end);

}  // namespace vexa
