#pragma once
#include "context/Context.h"

namespace vexa {

// Points ctx.forms at the program's three forms.
void WireForms(Context& ctx);

}  // namespace vexa
