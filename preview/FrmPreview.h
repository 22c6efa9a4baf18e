#pragma once
#include "core/Context.h"

namespace vexa {

// Loads the hidden preview form for ctx.state.hostWindow; the preview goes on from its timer.
void LoadPreviewForm(Context& ctx);

}  // namespace vexa
