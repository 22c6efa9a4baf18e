#pragma once
#include <string>

namespace vexa {
struct Context;
}  // namespace vexa

namespace vexa::controller {

// The program's one entry: reads ctx.commandLine and runs the mode it names. Only the settings
// dialog's failures are caught here (and shown in a message box); every other failure travels
// on to the caller.
void Main(Context& ctx);

// True when no top-level window of any class has exactly this title.
bool IsSaverWindowAbsent(Context& ctx, const std::string& caption);

}  // namespace vexa::controller
