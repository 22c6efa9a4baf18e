#pragma once
#include <memory>

#include "platform/ControlFactory.h"
#include "platform/DrawingSurface.h"

namespace vexa {

// The OpenGL 3D text control, a hidden child of the native window parent, drawing its text as
// far as reach allows (see TextReach), its curves fine enough at nearestDepth (see
// ControlFactory).
std::unique_ptr<TextRenderer> CreateGLTextRenderer(RendererKind kind, double nearestDepth,
                                                   WindowId parent, TextReach reach = {});

// The same control drawing on a surface of the display backend's own (the Wayland saver's).
std::unique_ptr<TextRenderer> CreateSurfaceTextRenderer(RendererKind kind, double nearestDepth,
                                                        DrawingSurface& surface,
                                                        TextReach reach = {});

// Draws now every picture of a text control that puts have asked for and that the next pass
// over the event queue would draw: what the program pauses after is on the screen during the
// pause. Nothing else of the event queue is handled.
void ShowPendingTextPictures();

}  // namespace vexa
