#pragma once
#include <memory>

#include "platform/Controls.h"

namespace vexa {

// The OpenGL 3D text control, a hidden child of the native window parent.
std::unique_ptr<TextRenderer> CreateGLTextRenderer(RendererKind kind, WindowId parent);

}  // namespace vexa
