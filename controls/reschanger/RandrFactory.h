#pragma once
#include <memory>

#include "saver/renderer/ResolutionChanger.h"

namespace vexa {

// The resolution control on the X server named by $DISPLAY, through RandR.
std::unique_ptr<ResolutionChanger> CreateRandrResolutionChanger();

}  // namespace vexa
