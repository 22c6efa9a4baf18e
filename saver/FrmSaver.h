#pragma once
#include "core/Context.h"

namespace vexa {

// Shows the saver window; its load runs the whole saver run before this returns. The window
// unloads itself later, from the program's event loop.
void ShowSaverForm(Context& ctx);

}  // namespace vexa
