#pragma once

namespace vexa {

struct Context;

// Points ctx.forms at the program's three forms.
void WireForms(Context& ctx);

}  // namespace vexa
