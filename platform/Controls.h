#pragma once
// Makes the two outside controls.
#include <memory>

#include "platform/Types.h"
#include "saver/renderer/ResolutionChanger.h"
#include "saver/renderer/TextRenderer.h"

namespace vexa {

enum class RendererKind {
    Saver,    // "Arial Black", weight 700, 8.4 points
    Preview,  // "Arial", weight 400, 7.8 points
};

class ControlFactory {
public:
    virtual ~ControlFactory() = default;
    // A hidden text control, child of parent. Failures to get a GL context come from the first
    // put that needs one, not from here.
    virtual std::unique_ptr<TextRenderer> createTextRenderer(RendererKind kind, WindowId parent) = 0;
    virtual std::unique_ptr<ResolutionChanger> createResolutionChanger() = 0;
};

}  // namespace vexa
