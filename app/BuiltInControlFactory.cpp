/*
 * Ties the ControlFactory interface to the OpenGL text renderer and the RandR resolution changer,
 * so that callers depend on the interface alone. The factory has no state of its own; the caller
 * of MakeControlFactory owns it.
 */
#include "app/BuiltInControlFactory.h"

#include "controls/renderer/GLTextFactory.h"
#include "controls/reschanger/RandrFactory.h"
#include "platform/TextRenderer.h"

namespace vexa {
namespace {

// The program's two outside controls: the OpenGL text control and the RandR resolution control.
class BuiltInControlFactory final : public ControlFactory {
public:
    std::unique_ptr<TextRenderer> createTextRenderer(RendererKind kind, double nearestDepth,
                                                     TextParent parent, TextReach reach) override {
        // Of parent only the window is handed on; reach arrived by value, so it can be moved.
        return CreateGLTextRenderer(kind, nearestDepth, parent.window, std::move(reach));
    }
    std::unique_ptr<ResolutionChanger> createResolutionChanger() override {
        return CreateRandrResolutionChanger();
    }
};

}  // namespace

std::unique_ptr<ControlFactory> MakeControlFactory() {
    return std::make_unique<BuiltInControlFactory>();
}

void ShowPendingControlPictures() { ShowPendingTextPictures(); }

}  // namespace vexa
