#pragma once
#include "core/Context.h"

namespace vexa::Controller {

// The program's one entry: reads ctx.commandLine and runs the mode it names.
void Main(Context& ctx);

}  // namespace vexa::Controller
