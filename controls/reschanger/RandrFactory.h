#pragma once
#include <memory>

#include "platform/ResolutionChanger.h"

namespace vexa {

// The resolution control on the X server named by $DISPLAY, through RandR.
std::unique_ptr<ResolutionChanger> CreateRandrResolutionChanger();

}  // namespace vexa
