/*
 * Builds the OpenGL text control behind the TextRenderer interface, with default options, to draw
 * either in a window or on a given surface.
 */
#include "controls/renderer/GLTextFactory.h"

#include "controls/renderer/GLTextRenderer.h"

namespace vexa {

// A parent of 0 gives a window without a parent; any other id is looked up only at the first put,
// which fails if no such window exists.
std::unique_ptr<TextRenderer> CreateGLTextRenderer(RendererKind kind, double nearestDepth,
                                                   WindowId parent, TextReach reach) {
    return std::make_unique<gltext::GLTextRenderer>(kind, nearestDepth, parent,
                                                    gltext::RendererOptions{}, std::move(reach));
}

std::unique_ptr<TextRenderer> CreateSurfaceTextRenderer(RendererKind kind, double nearestDepth,
                                                        DrawingSurface& surface, TextReach reach) {
    return std::make_unique<gltext::GLTextRenderer>(kind, nearestDepth, surface,
                                                    gltext::RendererOptions{}, std::move(reach));
}

void ShowPendingTextPictures() { gltext::GLTextWindow::drawPendingPictures(); }

}  // namespace vexa
