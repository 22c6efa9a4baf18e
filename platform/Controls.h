#pragma once
// Makes the two outside controls.
#include <functional>
#include <memory>

#include "platform/ResolutionChanger.h"
#include "platform/SaverWindow.h"
#include "platform/TextRenderer.h"
#include "platform/Types.h"

namespace vexa {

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
    // A hidden text control, child of parent. nearestDepth is the largest Depth the caller's
    // swing reaches: the control draws its curves fine enough for the text that near at once,
    // and a Depth beyond it only costs a finer mesh when it comes. A nearestDepth that is not a
    // finite number is refused (a vexa::Failure, Argument). Failures to get a GL context come
    // from the first put that needs one, not from here.
    virtual std::unique_ptr<TextRenderer> createTextRenderer(RendererKind kind, double nearestDepth,
                                                             WindowId parent, TextReach reach) = 0;
    virtual std::unique_ptr<ResolutionChanger> createResolutionChanger() = 0;
};

}  // namespace vexa
