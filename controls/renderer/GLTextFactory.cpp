#include "controls/renderer/GLTextFactory.h"

#include "controls/renderer/GLTextRenderer.h"

namespace vexa {

std::unique_ptr<TextRenderer> CreateGLTextRenderer(RendererKind kind, WindowId parent) {
    return std::make_unique<gltext::GLTextRenderer>(kind, parent);
}

}  // namespace vexa
