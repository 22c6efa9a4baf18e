#pragma once
#include <memory>

#include "platform/ControlFactory.h"

namespace vexa {

// The factory of the two outside controls the program runs with.
std::unique_ptr<ControlFactory> MakeControlFactory();

// Draws the pictures the text controls were asked for; the clock runs it before each pause.
void ShowPendingControlPictures();

}  // namespace vexa
