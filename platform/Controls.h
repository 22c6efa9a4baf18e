#pragma once
// Makes the two outside controls.
#include <functional>
#include <memory>

#include "platform/SaverWindow.h"
#include "platform/Types.h"

namespace vexa {

// Made here, used by whoever includes their headers.
class TextRenderer;       // platform/TextRenderer.h
class ResolutionChanger;  // platform/ResolutionChanger.h

enum class RendererKind {
    Saver,    // "Arial Black", weight 700, 8.4 points
    Preview,  // "Arial", weight 400, 7.8 points
};

// The part of a text control's parent window that the text may reach beyond the control's own
// rectangle, in twips from the parent's corner as the control's own place is; asked whenever the
// control is placed. Without one the text is drawn inside the control's rectangle only.
using TextReach = std::function<TwipsRect()>;

class ControlFactory {
public:
    virtual ~ControlFactory() = default;
    // A hidden text control, child of parent. Failures to get a GL context come from the first
    // put that needs one, not from here.
    virtual std::unique_ptr<TextRenderer> createTextRenderer(RendererKind kind, WindowId parent,
                                                             TextReach reach) = 0;
    virtual std::unique_ptr<ResolutionChanger> createResolutionChanger() = 0;
};

}  // namespace vexa
